#pragma once
// Turns the left upper arm to the bow shaft's angle in every physics step, so the
// bow hand follows the aim.
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class HandLeft0 : public eng::Behaviour<HandLeft0> {
 public:
  eng::Ref<eng::GameObject> bowShaftTran;    // the bow shaft followed
  eng::Ref<eng::Rigidbody2D> handLeft0Rigi;  // the left upper arm's body

  void OnPhysicsStep() override;
  void Links(eng::LinkVisitor& v) override {
    v(bowShaftTran);
    v(handLeft0Rigi);
  }

  // run-time state
  float z = 0;  // shaft angle of the latest step, degrees 0..360
  float x = 0;  // angle last given to the arm, degrees
};

}  // namespace game
