#pragma once
// What makes a dead figure fall. A living one stands on 40 kg lower legs with
// friction in every hinge; left like that, a limp body stays upright for the
// second before the reload and death goes unseen. Crumpling takes the friction
// out of the hinges and the ballast out of the lower legs, so the body folds.
#include <initializer_list>
#include <span>

#include "engine/core/object.h"
#include "game/player/figure_parts.h"

namespace game {

inline constexpr float kLimpJointFriction = 0.4f;  // N m: limbs still swing a little, then lie
inline constexpr float kLimpLowerLegMass = 2.f;    // a leg's own weight, like the thigh above it
// A body balanced straight over its feet would stay up even limp, folding only
// as fast as rounding errors grow. The knees buckle toward the foe and the chest
// goes the other way (N s each): the body drops where it stood.
inline constexpr float kKneeBuckleImpulse = 3.f;
inline constexpr float kChestSlumpImpulse = 8.f;

// `parts`: the figure's body parts (missing or torn ones are skipped);
// `lowerLegs`: the two that carry the ballast; `thighs` buckle forward and `chest`
// slumps toward `backX` (-1 or +1: the side away from the foe).
void Crumple(std::span<eng::GameObject* const> parts, std::initializer_list<eng::GameObject*> lowerLegs,
             std::initializer_list<eng::GameObject*> thighs, eng::GameObject* chest, float backX);

// A player's or a bot's figure: its lower legs carry the ballast, its thighs buckle, the lowest torso part slumps.
template <class Stats>
void CrumpleFigure(const Stats& s, float backX) {
  Crumple(FigureParts(s), {s.legLeft1.get(), s.legRight1.get()}, {s.legLeft0.get(), s.legRight0.get()}, s.torso3.get(),
          backX);
}

}  // namespace game
