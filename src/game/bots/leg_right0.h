#pragma once
#include "game/bots/limb_break.h"

namespace game {

// A main joint of a bot with a fixed break-force floor.
class LegRight0 : public eng::Behaviour<LegRight0, LimbBreak> {
 public:
  static constexpr float kFloor = 400;
  float BreakForceFloor() const override { return kFloor; }
};

}  // namespace game
