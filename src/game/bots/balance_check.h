#pragma once
// Puts a bot into palsy once a part of it has tipped past about 43 degrees, pins
// its lower legs light, and removes itself.
#include "engine/core/world.h"

namespace game {

class BotStats;
class LegLeft1;
class LegRight1;

class BalanceCheck : public eng::Behaviour<BalanceCheck> {
 public:
  eng::Ref<game::BotStats> BotStats;
  eng::Ref<game::LegLeft1> LegLeft1;
  eng::Ref<game::LegRight1> LegRight1;

  static constexpr float kTiltQuatZ = 0.37f;  // sin(half tilt) beyond which the bot topples

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(BotStats);
    v(LegLeft1);
    v(LegRight1);
    v(tf);
  }

  // run-time state
  eng::Ref<eng::GameObject> tf;  // own object
};

}  // namespace game
