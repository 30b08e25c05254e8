/*
 * Pins two bodies together at one point, with optional angle limits and friction. Anchor changes
 * only mark the joint dirty, and the next build runs Bind, then Create. Limits and friction are
 * stored for that build and also go straight to a live Box2D joint. Limits are kept in degrees and
 * turned into radians for Box2D.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {

void HingeJoint2D::SetAnchor(Vec2 a) {
  if (!IsFinite(a) || a == anchor_) return;
  anchor_ = a;
  if (autoConfigure_) anchorStale_ = true;
  dirty_ = true;
}

Vec2 HingeJoint2D::connectedAnchor() const {
  Rigidbody2D* other = connected_.get();
  Handle to = other ? other->handle() : Handle{};
  // Until the next build the stored anchor may be out of date, so these are the conditions under
  // which Bind would take a new one.
  bool retake = !bound_ || !(boundTo_ == to) || anchorStale_;
  if (!autoConfigure_ || !retake || !gameObject()) return connectedAnchor_;
  // What the auto-configuration will take from the current poses at the next build.
  Vec2 world = gameObject()->TransformPoint(anchor_);
  return other ? other->gameObject()->InverseTransformPoint(world) : world;
}

void HingeJoint2D::SetConnectedAnchor(Vec2 a) {
  if (!IsFinite(a)) return;
  bool wasAuto = autoConfigure_;
  autoConfigure_ = false;
  anchorStale_ = false;
  if (a == connectedAnchor_ && !wasAuto) return;  // unchanged: no rebuild
  connectedAnchor_ = a;
  dirty_ = true;
}

void HingeJoint2D::SetAutoConfigureConnectedAnchor(bool a) {
  if (a == autoConfigure_) return;
  autoConfigure_ = a;
  if (a) {
    anchorStale_ = true;
    dirty_ = true;
  }
}

void HingeJoint2D::SetUseLimits(bool on) {
  useLimits_ = on;
  if (joint_) static_cast<b2RevoluteJoint*>(joint_)->EnableLimit(on);
}

// SetLimits(30, -10) keeps -10 to 30, and a live joint gets about -0.17 to 0.52 radians.
void HingeJoint2D::SetLimits(float lowerDeg, float upperDeg) {
  if (std::isnan(lowerDeg) || std::isnan(upperDeg)) return;
  lower_ = std::min(lowerDeg, upperDeg);  // Box2D aborts on a reversed range
  upper_ = std::max(lowerDeg, upperDeg);
  if (joint_) static_cast<b2RevoluteJoint*>(joint_)->SetLimits(lower_ * kDeg2Rad, upper_ * kDeg2Rad);
}

float HingeJoint2D::jointAngle() const {
  return joint_ ? static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle() * kRad2Deg : 0.f;
}

void HingeJoint2D::SetFriction(float maxTorque) {
  if (std::isnan(maxTorque)) return;
  frictionTorque_ = std::max(0.f, maxTorque);
  if (!joint_) return;
  auto* rj = static_cast<b2RevoluteJoint*>(joint_);
  // At zero torque the motor is off; otherwise it resists turning either way, up to this torque.
  rj->EnableMotor(frictionTorque_ > 0);
  rj->SetMotorSpeed(0);
  rj->SetMaxMotorTorque(frictionTorque_);
}

void HingeJoint2D::Bind(b2Body* own, b2Body* other, bool fresh) {
  // The reference is the zero of the joint angle: own at 50 degrees and partner at 20 store 30
  // degrees in radians. Only a new partner resets it, so moving an anchor does not shift what the
  // limits mean.
  if (fresh) referenceAngle_ = own->GetAngle() - (other ? other->GetAngle() : 0.f);
  if (autoConfigure_ && (fresh || anchorStale_)) {
    b2Vec2 world = own->GetWorldPoint(ToB2(anchor_));
    connectedAnchor_ = ToVec(other ? other->GetLocalPoint(world) : world);
  }
  anchorStale_ = false;
}

b2Joint* HingeJoint2D::Create(b2World& world, b2Body* other, b2Body* own) {
  b2RevoluteJointDef def;
  def.bodyA = other;
  def.bodyB = own;
  def.localAnchorA = ToB2(connectedAnchor_);  // the world body sits at the origin unturned
  def.localAnchorB = ToB2(anchor_);
  def.referenceAngle = referenceAngle_;
  def.enableLimit = useLimits_;
  def.lowerAngle = lower_ * kDeg2Rad;
  def.upperAngle = upper_ * kDeg2Rad;
  def.enableMotor = frictionTorque_ > 0;
  def.motorSpeed = 0;
  def.maxMotorTorque = frictionTorque_;
  def.collideConnected = false;
  return world.CreateJoint(&def);
}

}  // namespace eng
