#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {

// A copy keeps the settings; its anchors are taken afresh when it is first built.
Joint2D::Joint2D(const Joint2D& o) : Component(o), connected_(o.connected_), breakForce_(o.breakForce_) {}

void Joint2D::OnActivated() {
  PhysicsWorld::Of(*this).Add(this);
  dirty_ = true;  // built before the next step, when every body it needs exists
}

void Joint2D::OnDeactivated() {
  DropJoint();
  dirty_ = true;
}

void Joint2D::OnDestroyed() {
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  if (!pw) return;
  DropJoint();
  pw->Remove(this);
}

void Joint2D::DropJoint() {
  if (!joint_) return;
  if (PhysicsWorld* pw = PhysicsWorld::Find(*this)) pw->DestroyJoint(joint_);
  joint_ = nullptr;
}

void Joint2D::SetConnectedBody(Rigidbody2D* body) {
  Ref<Rigidbody2D> r(body);
  if (r == connected_) return;
  connected_ = r;
  dirty_ = true;
}

void Joint2D::SetBreakForce(float f) {
  if (std::isnan(f)) return;
  breakForce_ = f < 0 ? 0.f : f;
}

void Joint2D::SetEnabled(bool e) {
  enabled = e;
  if (!e)
    DropJoint();
  else
    dirty_ = true;
}

Vec2 Joint2D::reactionForce() const {
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  return joint_ && pw ? ToVec(joint_->GetReactionForce(pw->lastInvDt())) : Vec2{};
}

float Joint2D::reactionTorque() const {
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  return joint_ && pw ? joint_->GetReactionTorque(pw->lastInvDt()) : 0.f;
}

// Box2D fixes anchors when a joint is made, so every change makes it anew from
// the kept settings. Body A is the partner (or the world), body B this object's.
bool Joint2D::Build(PhysicsWorld& pw) {
  Rigidbody2D* own = gameObject()->GetComponent<Rigidbody2D>();
  if (!own) {
    if (!warned_) Log("Joint on \"" + gameObject()->name + "\" has no Rigidbody2D on its object; add one there.");
    warned_ = true;
    return false;
  }
  Rigidbody2D* other = connected_.get();
  b2Body* partner = other ? other->body_ : pw.ground();
  if (!own->body_ || !partner) return false;  // made with its activation; try again next step
  if (partner == own->body_) {
    if (!warned_) Log("Joint on \"" + gameObject()->name + "\" is connected to its own body; connect another body.");
    warned_ = true;
    dirty_ = false;
    return false;
  }
  Handle to = other ? other->handle() : Handle{};
  bool fresh = !bound_ || !(boundTo_ == to);
  Bind(own->body_, other ? partner : nullptr, fresh);
  bound_ = true;
  boundTo_ = to;
  DropJoint();
  joint_ = Create(pw.box2d(), partner, own->body_);
  joint_->GetUserData().pointer = pw.Pack(handle());
  dirty_ = false;
  return true;
}

}  // namespace eng
