#pragma once
// The duel scene "MainScreen" under a chosen load, for the benchmarks. Arrows are
// clones of the player's templates loosed the way the bow looses them; dead
// ragdolls are clones of the bot template whose hit points were set to zero. Every
// placement comes from a fixed generator, so each repetition starts the same.
#include <memory>

#include "engine/core/world.h"

namespace app {
class Autoplayer;
}

namespace bench {

enum class Load {
  None,    // nothing added: the duel as the headless program plays it
  Normal,  // the player, one bot, 20 arrows in flight or stuck
  Stress,  // the same plus 10 dead ragdolls falling or lying, 300 arrows in all
};

const char* LoadName(Load load);

struct DuelOptions {
  Load load = Load::Normal;
  bool frameModules = false;  // input, UI and (silent) audio, as the headless program runs
  bool renderer = false;      // a headless renderer as well (offscreen window)
  bool autoplay = false;      // the built-in archer plays the player's side
  int warmupFrames = 30;      // frames of 1/60 s after the load is placed
};

// A world with the duel built, the load placed and warmed up. Settings live in
// memory only, the random generator starts from a fixed seed.
class Duel {
 public:
  explicit Duel(const DuelOptions& options);
  ~Duel();
  Duel(const Duel&) = delete;
  Duel& operator=(const Duel&) = delete;

  eng::World& world() { return *world_; }
  void Frames(int n);

  int arrows() const;  // live arrow roots (launched clones)
  int deadRagdolls() const;

 private:
  void PlaceLoad(Load load);
  std::unique_ptr<eng::World> world_;
};

// Looses one clone of `arrowTemplate` from `at` with velocity `velocity`: the
// three pieces turn dynamic, head and shaft get the velocity, ArrowLaunch runs.
eng::GameObject* LaunchArrow(eng::World& world, const eng::GameObject* arrowTemplate, eng::Vec2 at, eng::Vec2 velocity);

// A clone of the bot template at `at`, activated, with no match around it (no
// score, no successor), its hit points at zero so it dies in its first frame.
eng::GameObject* DropDeadBot(eng::World& world, const eng::GameObject* botTemplate, eng::Vec2 at);

}  // namespace bench
