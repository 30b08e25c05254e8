/*
 * Eases both shoulders toward their targets each frame, and the left fist's connected anchor
 * toward its start value. While either upper arm is turned past its limit, the shoulders swap
 * targets and the anchor's y changes sign. PlayerStats destroys this behaviour at death, once the
 * arms hang on the chest.
 */
#include "game/player/shoulder_control.h"

namespace game {

void ShoulderControl::OnStart() {
  if (auto* j = fistLeftHinJo.get()) startConnAnchHandLeft20 = j->connectedAnchor();
}

bool ShoulderControl::Crossed() const {
  if (auto* l = handLeft0.get(); l && l->localQuatZ() < -var_demo) return true;
  if (auto* r = handRight0.get(); r && r->localQuatZ() > var_demo) return true;
  return false;
}

namespace {
// Eases one shoulder toward its target in the plane; depth goes back to 0.
void EaseShoulder(eng::GameObject* shoulder, eng::GameObject* target, float t) {
  if (!shoulder || !target) return;
  eng::Vec2 cur = shoulder->position().xy();
  eng::Vec2 next = cur + (target->position().xy() - cur) * t;
  shoulder->SetPosition(eng::Vec3(next, 0));
}
}  // namespace

void ShoulderControl::OnFrame() {
  // A torn fist hinge leaves nothing to steer.
  eng::HingeJoint2D* fist = fistLeftHinJo.get();
  if (!fist) return;

  const bool crossed = Crossed();
  const float dt = eng::Time::delta();
  // A 0.02 s frame covers 6% of the remaining gap; the clamp stops a frame longer than a third of
  // a second from overshooting.
  const float t = eng::Clamp01(3 * dt);
  EaseShoulder(shoulderLeft.get(), crossed ? targetRight.get() : targetLeft.get(), t);
  EaseShoulder(shoulderRight.get(), crossed ? targetLeft.get() : targetRight.get(), t);

  const eng::Vec2 start = startConnAnchHandLeft20;
  const eng::Vec2 goal = crossed ? eng::Vec2(start.x, -start.y) : start;
  const eng::Vec2 cur = fist->connectedAnchor();
  fist->SetConnectedAnchor(cur + (goal - cur) * eng::Clamp01(dt));
}

}  // namespace game
