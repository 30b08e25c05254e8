#pragma once
#include "game/bots/limb_break.h"

namespace game {

// A main joint of a bot whose break-force floor is set in the scene.
class BotBodyBreak : public eng::Behaviour<BotBodyBreak, LimbBreak> {
 public:
  float breakForceMin = 0;  // break-force floor
  float BreakForceFloor() const override { return breakForceMin; }
};

}  // namespace game
