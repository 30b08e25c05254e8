#include "game/player/hand_left0.h"

namespace game {

void HandLeft0::OnPhysicsStep() {
  if (auto* shaft = bowShaftTran.get()) z = shaft->eulerZ();
  // Plain numbers, no wrapping: the arm keeps the step-length share of its old angle.
  const float w = eng::Clamp01(eng::Time::fixedDelta());
  x = z + (x - z) * w;
  if (auto* body = handLeft0Rigi.get()) body->MoveRotation(x);
}

}  // namespace game
