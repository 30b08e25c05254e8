#pragma once
#include "game/bots/limb_break.h"

namespace game {

// A main joint of a bot with a fixed break-force floor.
class HandRight0 : public eng::Behaviour<HandRight0, LimbBreak> {
 public:
  static constexpr float kFloor = 300;
  float BreakForceFloor() const override { return kFloor; }
};

}  // namespace game
