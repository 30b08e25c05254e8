#pragma once
#include "game/bots/lower_leg_ballast.h"

namespace game {

// Ballast of a bot's right lower leg.
class LegRight1 : public eng::Behaviour<LegRight1, LowerLegBallast> {};

}  // namespace game
