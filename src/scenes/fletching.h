#pragma once
// The feathers of an arrow: a drag across the shaft, at the tail, that turns a
// flying arrow nose-first without slowing it along its flight (plain damping on
// the tail does the turning too, but eats the range).
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace scenes {

class Fletching : public eng::Behaviour<Fletching> {
 public:
  float drag = 10;                  // per second: share of the sideways speed taken per second
  eng::Ref<eng::Rigidbody2D> body;  // the tail's body

  // Force across the shaft for a tail of `mass` moving at `velocity`, the shaft
  // pointing along `axisDeg`.
  static eng::Vec2 SideForce(eng::Vec2 velocity, float axisDeg, float mass, float drag);

  void OnPhysicsStep() override;
  void Links(eng::LinkVisitor& v) override { v(body); }
};

}  // namespace scenes
