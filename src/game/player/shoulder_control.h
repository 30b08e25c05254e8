#pragma once
// Eases an archer's shoulders toward their targets, swaps the targets when an
// upper arm has turned far over, and glides the left fist's hinge anchor to match.
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class ShoulderControl : public eng::Behaviour<ShoulderControl> {
 public:
  eng::Ref<eng::GameObject> targetLeft;       // left shoulder's goal in the normal pose
  eng::Ref<eng::GameObject> targetRight;      // right shoulder's goal in the normal pose
  eng::Ref<eng::GameObject> shoulderLeft;     // moved
  eng::Ref<eng::GameObject> shoulderRight;    // moved
  eng::Ref<eng::GameObject> handLeft0;        // left upper arm, rotation watched
  eng::Ref<eng::GameObject> handRight0;       // right upper arm, rotation watched
  eng::Ref<eng::HingeJoint2D> fistLeftHinJo;  // left fist's hinge, anchor eased
  float var_demo = 0.8f;                      // quaternion z beyond which the arms count as crossed

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(targetLeft);
    v(targetRight);
    v(shoulderLeft);
    v(shoulderRight);
    v(handLeft0);
    v(handRight0);
    v(fistLeftHinJo);
  }

  // run-time state
  eng::Vec2 startConnAnchHandLeft20;  // the fist hinge's connected anchor before the first frame
  bool Crossed() const;
};

}  // namespace game
