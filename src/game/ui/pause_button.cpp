/*
 * Recomputes each frame whether the button shows: without a manager it is hidden, while a missing
 * PlayerStats counts as alive.
 */
#include "game/ui/pause_button.h"

#include "game/match/manager.h"
#include "game/player/player_stats.h"

namespace game {

void PauseButton::OnFrame() {
  eng::GameObject* b = button.get();
  if (!b) return;
  const game::Manager* m = Manager.get();
  const game::PlayerStats* p = PlayerStats.get();
  const bool running = m && m->isGameStart && !(p && p->deadBool);
  if (b->activeSelf() != running) b->SetActive(running);
}

}  // namespace game
