#pragma once
// A bot's standing block: holds still until its bot dies (then drops away a
// second later) or falls into palsy (then falls at the next periodic check).
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class BotStats;

class BlockBot : public eng::Behaviour<BlockBot> {
 public:
  eng::Ref<game::BotStats> BotStats;  // the bot standing here

  static constexpr float kReleaseDelay = 1;             // seconds after the bot's death
  static constexpr float kCheckMin = 3, kCheckMax = 5;  // palsy check interval range
  static constexpr float kBandMin = -20, kBandMax = 20;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(BotStats);
    v(botStand);
    v(rb);
  }

  // run-time state
  eng::Ref<eng::GameObject> botStand;  // child "bot_stand"
  eng::Ref<eng::Rigidbody2D> rb;       // own body
  bool q = false;                      // release scheduled
  float time0 = 0;                     // palsy check interval
  void Dynamic1();
  void Dynamic();
};

}  // namespace game
