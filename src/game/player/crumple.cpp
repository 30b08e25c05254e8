/*
 * Loosens a figure's hinges, lightens its lower legs, then pushes thighs and chest in opposite
 * directions so an upright body folds.
 */
#include "game/player/crumple.h"

#include <algorithm>

#include "engine/physics/physics.h"

namespace game {

void Crumple(std::span<eng::GameObject* const> parts, std::initializer_list<eng::GameObject*> lowerLegs,
             std::initializer_list<eng::GameObject*> thighs, eng::GameObject* chest, float backX) {
  auto push = [](eng::GameObject* part, eng::Vec2 impulse) {
    if (part)
      if (auto* body = part->GetComponent<eng::Rigidbody2D>(); body && body->bodyType() == eng::BodyType::Dynamic)
        body->AddImpulse(impulse);
  };
  // The minimum only lowers friction: a hinge already looser than the limit keeps its own value.
  for (eng::GameObject* part : parts)
    if (part)
      if (auto* hinge = part->GetComponent<eng::HingeJoint2D>())
        hinge->SetFriction(std::min(hinge->friction(), kLimpJointFriction));
  for (eng::GameObject* leg : lowerLegs)
    if (leg)
      if (auto* body = leg->GetComponent<eng::Rigidbody2D>()) body->SetMass(std::min(body->mass(), kLimpLowerLegMass));
  // With backX -1 the thighs get +3 along x and the chest -8.
  for (eng::GameObject* thigh : thighs) push(thigh, {-backX * kKneeBuckleImpulse, 0});
  push(chest, {backX * kChestSlumpImpulse, 0});
}

}  // namespace game
