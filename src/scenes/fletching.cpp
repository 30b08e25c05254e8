/*
 * Each physics step, pushes a dynamic tail body against the sideways part of its velocity.
 */
#include "scenes/fletching.h"

namespace scenes {

eng::Vec2 Fletching::SideForce(eng::Vec2 velocity, float axisDeg, float mass, float drag) {
  eng::Vec2 axis = eng::Rotate({1, 0}, axisDeg);
  // Velocity (3, 4) with the axis at 0 degrees leaves (0, 4).
  eng::Vec2 side = velocity - axis * eng::Dot(velocity, axis);
  return side * (-drag * mass);
}

void Fletching::OnPhysicsStep() {
  eng::Rigidbody2D* rb = body.get();
  if (!rb || rb->bodyType() != eng::BodyType::Dynamic) return;
  rb->AddForce(SideForce(rb->velocity(), rb->rotation(), rb->mass(), drag));
}

}  // namespace scenes
