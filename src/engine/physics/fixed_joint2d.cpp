/*
 * Welds a body to its partner or to the world: Bind keeps their relative pose, and Create builds
 * the Box2D joint from it.
 */
#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {

void FixedJoint2D::Bind(b2Body* own, b2Body* other, bool fresh) {
  // A rebuild for the same partner keeps the first pose, so drift since then is not taken over.
  if (!fresh) return;
  referenceAngle_ = own->GetAngle() - (other ? other->GetAngle() : 0.f);
  b2Vec2 origin = own->GetPosition();
  connectedAnchor_ = ToVec(other ? other->GetLocalPoint(origin) : origin);
}

b2Joint* FixedJoint2D::Create(b2World& world, b2Body* other, b2Body* own) {
  b2WeldJointDef def;
  def.bodyA = other;
  def.bodyB = own;
  def.localAnchorA = ToB2(connectedAnchor_);
  def.localAnchorB.SetZero();
  def.referenceAngle = referenceAngle_;
  def.stiffness = 0;  // rigid
  def.damping = 0;
  def.collideConnected = false;
  return world.CreateJoint(&def);
}

}  // namespace eng
