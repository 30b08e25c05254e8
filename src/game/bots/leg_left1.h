#pragma once
#include "game/bots/lower_leg_ballast.h"

namespace game {

// Ballast of a bot's left lower leg.
class LegLeft1 : public eng::Behaviour<LegLeft1, LowerLegBallast> {};

}  // namespace game
