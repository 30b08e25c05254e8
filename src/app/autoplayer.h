#pragma once
// A built-in archer for --autoplay: it plays the player's side the way a person
// does, through the pointer alone (press on the string, drag back, let go). It
// reads what a player sees (where the bot's head is, the stamina, whether the bow
// is ready) and never calls the game. Its aim comes from ballistics on the
// bow's launch speed, with a few degrees of random error from a generator of its
// own, seeded from the run's seed: a seed replays the same match, and a replay,
// which plays the recorded pointer without the archer, leaves the game's own
// random numbers exactly as they were when it was recorded.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {
class InputModule;
}
namespace game {
class BowScript;
}

namespace app {

struct AutoplayerSettings {
  float aimErrorDeg = 2.5f;  // spread of the elevation error, either way
  float pullShare = 1.15f;   // draw length as a share of the full draw (1.2 is the most that counts)
  float reactionMin = 0.35f, reactionMax = 0.9f;  // pause before each draw, seconds
  float dragSeconds = 0.3f;                       // time to pull from the string to the aim point
  float holdSeconds = 0.12f;                      // steady at full draw before letting go
  uint64_t seed = 0;                              // of the archer's own generator (the runner passes the run's seed)
};

class Autoplayer : public eng::Module {
 public:
  explicit Autoplayer(AutoplayerSettings settings = {});
  // After the input module has taken this frame's own events, before the UI.
  int Order() const override { return -95; }
  void BeginFrame() override;

  int shots() const { return shots_; }

  // Elevation (radians above the horizon, shooting right) that carries an arrow
  // leaving `from` at `speed` to `to` under gravity g, the flatter of the two
  // arcs; false when the target is out of reach.
  static bool Elevation(eng::Vec2 from, eng::Vec2 to, float speed, float g, float* radians);

 private:
  enum class Phase { Waiting, Pulling, Holding };
  void Wait(eng::World& w, game::BowScript& bow);
  bool PlanShot(game::BowScript& bow);
  eng::Vec2 Screen(eng::Vec2 world) const;
  float Range(float a, float b);  // uniform in [a, b] from the archer's generator

  AutoplayerSettings settings_;
  eng::InputModule* input_ = nullptr;
  Phase phase_ = Phase::Waiting;
  float timer_ = 0;        // seconds left in the current phase (real frame time)
  float readyFor_ = 0;     // how long the bow has been ready
  float reaction_ = 0;     // pause drawn for this shot
  eng::Vec2 start_, aim_;  // world points: the string's rest point, the planned draw point
  int sceneLoad_ = -1;
  int shots_ = 0;
  uint64_t rng_ = 0;
};

// Adds the autoplayer to the world (after the input module).
Autoplayer& InstallAutoplayer(eng::World& world, AutoplayerSettings settings = {});

}  // namespace app
