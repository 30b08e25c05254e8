/*
 * Builds the callbacks that install the game's modules once a run has started and publish their
 * counts before it ends.
 */
#include "app/game_hooks.h"

#include "app/autoplayer.h"
#include "app/game_stats.h"
#include "app/summary.h"
#include "engine/core/world.h"
#include "game/ui/fps_display.h"

namespace app {

RunHooks GameHooks(const Options& options) {
  RunHooks hooks;
  const bool autoplay = options.autoplay;
  const bool fps = options.fps;
  // The flags are copied, so the hook doesn't depend on options outliving this call.
  hooks.afterStart = [autoplay, fps](eng::World& world) {
    if (fps) world.GetOrCreateModule<game::FpsSwitch>().on = true;
    InstallGameStats(world);
    if (autoplay) {
      AutoplayerSettings archer;
      archer.seed = SummaryOf(world).seed;
      InstallAutoplayer(world, archer);
    }
  };
  hooks.beforeExit = [](eng::World& world) {
    if (GameStats* stats = world.GetModule<GameStats>()) stats->Publish(SummaryOf(world));
  };
  return hooks;
}

}  // namespace app
