#pragma once
#include "game/bots/limb_break.h"

namespace game {

// A main joint of a bot with a fixed break-force floor.
class Torso0 : public eng::Behaviour<Torso0, LimbBreak> {
 public:
  static constexpr float kFloor = 300;
  float BreakForceFloor() const override { return kFloor; }
};

}  // namespace game
