/*
 * Keeps a body's settings and motion in component fields and passes them to a Box2D body once
 * there is one. Before that, velocities, forces and impulses wait in pending fields, which body
 * creation uses up; afterwards the getters read the live body. Box2D refuses structural changes
 * while its world is locked, so those paths store the new value, raise needsSync_ and leave the
 * rest to ApplySettings. Mass is put back after each step that makes Box2D recompute it from the
 * shapes.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {
namespace {
// The lower bound keeps mass above zero, because Box2D turns a dynamic mass of zero or less into
// 1.
constexpr float kMinMass = 0.0001f;
constexpr float kMaxMass = 1e6f;
}  // namespace

// A copy takes the settings and what was set for the coming body, never the body.
Rigidbody2D::Rigidbody2D(const Rigidbody2D& o)
    : Behaviour<Rigidbody2D>(o),
      type_(o.type_),
      mass_(o.mass_),
      linearDamping_(o.linearDamping_),
      angularDamping_(o.angularDamping_),
      gravityScale_(o.gravityScale_),
      bullet_(o.bullet_),
      fixedRotation_(o.fixedRotation_),
      pendingVelocity_(o.pendingVelocity_),
      hasPendingVelocity_(o.hasPendingVelocity_),
      pendingAngularVelocity_(o.pendingAngularVelocity_),
      hasPendingAngularVelocity_(o.hasPendingAngularVelocity_) {}

// False when there is no body, even in a locked world, so OnActivated asks the world itself before
// it creates one.
bool Rigidbody2D::Locked() const { return body_ && body_->GetWorld()->IsLocked(); }

// --- life cycle -------------------------------------------------------------------

void Rigidbody2D::OnActivated() {
  PhysicsWorld& pw = PhysicsWorld::Of(*this);
  pw.Add(this);
  if (pw.locked()) {
    needsSync_ = true;
    return;
  }
  if (!body_)
    CreateBody(pw);
  else
    body_->SetEnabled(enabled);  // back as it was; a move while away is caught at the next step
}

void Rigidbody2D::OnDeactivated() {
  // Dropped even under lock, so an old target is not carried out when the object comes back.
  movePos_ = moveRot_ = false;
  if (!body_) return;
  if (Locked()) {
    needsSync_ = true;
    return;
  }
  // The body is disabled, not destroyed, so it keeps its velocity for the next activation.
  body_->SetEnabled(false);
}

void Rigidbody2D::OnDestroyed() {
  // Find, unlike Of, does not make a physics world just to leave it.
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  if (!pw) return;
  pw->Remove(this);
  if (!body_) return;
  b2Body* body = body_;
  body_ = nullptr;
  // A destroy under lock waits for the next step, so the body can outlive this component; its link
  // back is cut first.
  body->GetUserData().pointer = 0;
  pw->DestroyBody(body);
}

// The world must be unlocked; both callers check this.
void Rigidbody2D::CreateBody(PhysicsWorld& pw) {
  b2BodyDef def;
  PhysicsPose pose = WorldPose(gameObject());
  def.type = ToB2(type_);
  def.position = ToB2(pose.p);
  def.angle = pose.deg * kDeg2Rad;
  def.linearDamping = linearDamping_;
  def.angularDamping = angularDamping_;
  def.gravityScale = gravityScale_;
  def.bullet = bullet_;
  def.fixedRotation = fixedRotation_;
  def.enabled = enabled;
  // Some Box2D setters, such as the gravity scale, do not wake a sleeping body; one that never
  // sleeps needs no waking.
  def.allowSleep = false;
  if (type_ != BodyType::Static) {
    if (hasPendingVelocity_) def.linearVelocity = ToB2(pendingVelocity_);
    if (hasPendingAngularVelocity_) def.angularVelocity = pendingAngularVelocity_ * kDeg2Rad;
  }
  def.userData.pointer = pw.Pack(handle());
  hasPendingVelocity_ = hasPendingAngularVelocity_ = false;
  body_ = pw.box2d().CreateBody(&def);
  synced_ = pose;
  syncedKnown_ = writtenKnown_ = false;
  // Order matters: the colliders supply the shape for ApplyMass, and the impulse is divided by the
  // mass set there. An impulse of 10 on mass 2 adds a speed of 5.
  pw.ClaimColliders(this);
  ApplyMass();
  if (type_ == BodyType::Dynamic) {
    body_->ApplyForceToCenter(ToB2(pendingForce_), true);
    body_->ApplyLinearImpulseToCenter(ToB2(pendingImpulse_), true);
  }
  // Cleared for other types too, so a force stored before a switch to kinematic is lost here.
  pendingForce_ = pendingImpulse_ = {};
}

// What waited while the world was locked.
void Rigidbody2D::ApplySettings() {
  needsSync_ = false;
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  if (!pw || pw->locked()) {
    // Raised again so that the request survives until a call finds the world unlocked.
    needsSync_ = true;
    return;
  }
  bool active = gameObject()->activeInHierarchy();
  if (!body_) {
    // An inactive object gets no body here; OnActivated makes it later.
    if (active) CreateBody(*pw);
    return;
  }
  if (body_->GetType() != ToB2(type_)) body_->SetType(ToB2(type_));
  body_->SetLinearDamping(linearDamping_);
  body_->SetAngularDamping(angularDamping_);
  body_->SetGravityScale(gravityScale_);
  body_->SetBullet(bullet_);
  body_->SetFixedRotation(fixedRotation_);
  body_->SetEnabled(active && enabled);
  // Last, because changing the type or fixed rotation makes Box2D recompute the mass from the
  // shapes.
  ApplyMass();
}

// The mass is the one set here; the colliders only decide where its centre lies
// and how it spreads (area x density), which sets the inertia.
void Rigidbody2D::ApplyMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  if (Locked()) {
    needsSync_ = true;
    return;
  }
  float shapeMass = 0, shapeInertia = 0;  // inertia about the body origin
  b2Vec2 weighted(0, 0);
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    if (f->GetDensity() <= 0) continue;
    b2MassData md;
    f->GetMassData(&md);
    shapeMass += md.mass;
    weighted += md.mass * md.center;
    shapeInertia += md.I;
  }
  b2MassData out;
  out.mass = mass_;
  out.center.SetZero();
  float centreInertia = mass_ / 6.f;  // a unit box when no collider gives a shape
  if (shapeMass > 0) {
    out.center = (1.f / shapeMass) * weighted;
    float c2 = b2Dot(out.center, out.center);
    // Moves the inertia from the body origin to the centre of mass, then scales it to the set
    // mass. A 1x1 box of density 1 centred at (1, 0) has mass 1 and inertia 1.167; with mass_ 2
    // this gives (1.167 - 1) * 2 = 0.333, and out.I becomes 2.333.
    centreInertia = (shapeInertia - shapeMass * c2) * (mass_ / shapeMass);
    // Box2D subtracts m c^2 again; keep the remainder clear of rounding to zero.
    centreInertia = std::max(centreInertia, 1e-4f * mass_ * std::max(1.f, c2));
  }
  out.I = centreInertia + mass_ * b2Dot(out.center, out.center);
  body_->SetMassData(&out);
}

void Rigidbody2D::ClearPending() {
  hasPendingVelocity_ = hasPendingAngularVelocity_ = false;
  pendingForce_ = pendingImpulse_ = {};
  movePos_ = moveRot_ = false;
  restoreLinear_ = restoreAngular_ = false;
}

// --- settings ----------------------------------------------------------------------

void Rigidbody2D::SetBodyType(BodyType t) {
  if (t == type_) return;
  type_ = t;
  // Otherwise motion stored earlier would reappear if the body later became dynamic.
  if (t == BodyType::Static) ClearPending();
  // A move asked of a kinematic body (an arrow on the bow) was meant for that body:
  // once it is dynamic, carrying it out would undo the velocity it is given next.
  if (t == BodyType::Dynamic) movePos_ = moveRot_ = false;
  if (!body_) return;
  if (Locked()) {
    needsSync_ = true;
    return;
  }
  body_->SetType(ToB2(t));  // static zeroes the velocity; every change drops the forces
  ApplyMass();
}

void Rigidbody2D::SetMass(float kg) {
  // std::clamp would let NaN through; zero becomes 0.0001 and infinity 1e6.
  if (std::isnan(kg)) return;
  mass_ = std::clamp(kg, kMinMass, kMaxMass);
  ApplyMass();
}

void Rigidbody2D::SetLinearDamping(float d) {
  if (std::isnan(d)) return;
  // Negative damping becomes 0. Box2D only stores this value, so no lock check is needed.
  linearDamping_ = std::max(0.f, d);
  if (body_) body_->SetLinearDamping(linearDamping_);
}

void Rigidbody2D::SetAngularDamping(float d) {
  if (std::isnan(d)) return;
  angularDamping_ = std::max(0.f, d);
  if (body_) body_->SetAngularDamping(angularDamping_);
}

void Rigidbody2D::SetGravityScale(float g) {
  if (std::isnan(g)) return;
  gravityScale_ = g;
  if (body_) body_->SetGravityScale(g);
}

void Rigidbody2D::SetBullet(bool b) {
  bullet_ = b;
  if (body_) body_->SetBullet(b);
}

void Rigidbody2D::SetFixedRotation(bool f) {
  if (f == fixedRotation_) return;
  fixedRotation_ = f;
  if (!body_) return;
  if (Locked()) {
    needsSync_ = true;
    return;
  }
  // A change also zeroes the body's spin.
  body_->SetFixedRotation(f);  // this recomputes the mass from the shapes
  ApplyMass();
}

// --- motion --------------------------------------------------------------------------

Vec2 Rigidbody2D::velocity() const {
  if (body_) return ToVec(body_->GetLinearVelocity());
  return hasPendingVelocity_ ? pendingVelocity_ : Vec2{};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (!IsFinite(v) || type_ == BodyType::Static) return;
  if (body_) {
    body_->SetLinearVelocity(ToB2(v));
    return;
  }
  // The last call wins here, while pending forces and impulses add up: forces of 3 and 4 become 7.
  pendingVelocity_ = v;
  hasPendingVelocity_ = true;
}

float Rigidbody2D::angularVelocity() const {
  if (body_) return body_->GetAngularVelocity() * kRad2Deg;
  return hasPendingAngularVelocity_ ? pendingAngularVelocity_ : 0.f;
}

void Rigidbody2D::SetAngularVelocity(float degPerSecond) {
  if (std::isnan(degPerSecond) || type_ == BodyType::Static) return;
  if (body_) {
    body_->SetAngularVelocity(degPerSecond * kDeg2Rad);
    return;
  }
  // Kept in degrees until CreateBody converts it, so 90 becomes about 1.57 radians per second.
  pendingAngularVelocity_ = degPerSecond;
  hasPendingAngularVelocity_ = true;
}

void Rigidbody2D::AddForce(Vec2 force) {
  if (!IsFinite(force) || type_ != BodyType::Dynamic) return;
  if (body_)
    body_->ApplyForceToCenter(ToB2(force), true);
  else
    pendingForce_ += force;
}

void Rigidbody2D::AddImpulse(Vec2 impulse) {
  if (!IsFinite(impulse) || type_ != BodyType::Dynamic) return;
  if (body_)
    body_->ApplyLinearImpulseToCenter(ToB2(impulse), true);
  else
    pendingImpulse_ += impulse;
}

// Only records the target, and a later call replaces it. Deactivation or a change to static or
// dynamic drops it.
void Rigidbody2D::MovePosition(Vec2 worldPos) {
  if (!IsFinite(worldPos) || type_ == BodyType::Static) return;
  movePos_ = true;
  movePosTarget_ = worldPos;
}

void Rigidbody2D::MoveRotation(float worldDeg) {
  if (std::isnan(worldDeg) || type_ == BodyType::Static) return;
  moveRot_ = true;
  moveRotTarget_ = worldDeg;
}

// The body's own pose comes first; the object's may lag until poses are written back.
Vec2 Rigidbody2D::position() const {
  if (body_) return ToVec(body_->GetPosition());
  return gameObject() ? gameObject()->position().xy() : Vec2{};
}

float Rigidbody2D::rotation() const {
  if (body_) return body_->GetAngle() * kRad2Deg;
  return gameObject() ? gameObject()->rotation() : 0.f;
}

}  // namespace eng
