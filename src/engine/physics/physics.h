#pragma once
// Game-facing physics: rigid bodies, colliders and joints as components, on Box2D 2.4.
// Every setter works before the object is active (the value is kept and applied
// when the Box2D object is made) and at run time (applied at once, or deferred to
// just before the next step when Box2D forbids the change at this moment).
#include <limits>
#include <memory>

#include "engine/core/object.h"

class b2Body;
class b2Fixture;
class b2Joint;

namespace eng {

class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };

class Rigidbody2D : public Behaviour<Rigidbody2D> {
 public:
  Rigidbody2D() = default;
  Rigidbody2D(const Rigidbody2D& o);

  BodyType bodyType() const { return type_; }
  void SetBodyType(BodyType t);  // Static and back to Dynamic clears velocity and pending forces
  float mass() const { return mass_; }
  void SetMass(float kg);        // kept within [0.0001, 1e6]; NaN is ignored
  float linearDamping() const { return linearDamping_; }
  void SetLinearDamping(float d);
  float angularDamping() const { return angularDamping_; }
  void SetAngularDamping(float d);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float g);
  bool bullet() const { return bullet_; }
  void SetBullet(bool b);  // continuous collision for fast bodies (arrows)
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool f);

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degPerSecond);
  void AddForce(Vec2 force);      // continuous force, acts during the next step
  void AddImpulse(Vec2 impulse);  // instant change of momentum
  // Kinematic-style moves: the target is reached at the next step. On a dynamic
  // body MoveRotation sets the angular velocity needed; collisions still act.
  void MovePosition(Vec2 worldPos);
  void MoveRotation(float worldDeg);

  Vec2 position() const;  // world pose of the body
  float rotation() const;

  b2Body* box2d() const { return body_; }  // engine use only

  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  int DestroyOrder() const override { return 2; }

 private:
  friend class PhysicsWorld;
  BodyType type_ = BodyType::Dynamic;
  float mass_ = 1;
  float linearDamping_ = 0;
  float angularDamping_ = 0.05f;
  float gravityScale_ = 1;
  bool bullet_ = false;
  bool fixedRotation_ = false;
  Vec2 pendingVelocity_;
  bool hasPendingVelocity_ = false;
  b2Body* body_ = nullptr;
  // Room for the implementation's state: moves pending for the next step etc.
  struct State;
  std::shared_ptr<State> state_;
};

class Collider2D : public Component {
 public:
  Collider2D() = default;
  Collider2D(const Collider2D& o);

  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o);
  bool isTrigger() const { return trigger_; }
  void SetTrigger(bool t);
  bool isEnabled() const { return enabled; }
  void SetEnabled(bool e);  // also noticed when the `enabled` field is written directly
  float friction() const { return friction_; }
  void SetFriction(float f);
  float density() const { return density_; }
  void SetDensity(float d);  // share of the body's mass is by area x density

  bool OverlapPoint(Vec2 worldPoint) const;
  Rigidbody2D* attachedRigidbody() const;  // body of the nearest ancestor with one

  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  void OnLayerChanged() override;
  int DestroyOrder() const override { return 1; }

 protected:
  friend class PhysicsWorld;
  Vec2 offset_;
  bool trigger_ = false;
  float friction_ = 0.4f;
  float density_ = 1;
  b2Fixture* fixture_ = nullptr;
  b2Body* ownBody_ = nullptr;  // static body of a collider with no rigid body above it
  bool appliedEnabled_ = false;
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s);  // sizes below 0.001 are raised to 0.001

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);

 private:
  float radius_ = 0.5f;
};

class Joint2D : public Component {
 public:
  Joint2D() = default;
  Joint2D(const Joint2D& o);

  Rigidbody2D* connectedBody() const { return connected_.get(); }
  void SetConnectedBody(Rigidbody2D* body);  // nullptr: joined to a fixed point of the world
  // Force above which the joint breaks: destroyed and its component removed.
  float breakForce() const { return breakForce_; }
  void SetBreakForce(float f);
  Vec2 reactionForce() const;  // of the last step
  bool isEnabled() const { return enabled; }
  void SetEnabled(bool e);     // a disabled joint has no Box2D joint behind it

  void Links(LinkVisitor& visit) override { visit(connected_); }
  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  int DestroyOrder() const override { return 0; }

 protected:
  friend class PhysicsWorld;
  Ref<Rigidbody2D> connected_;
  float breakForce_ = std::numeric_limits<float>::infinity();
  b2Joint* joint_ = nullptr;
  bool dirty_ = true;  // rebuild the Box2D joint before the next step
};

class HingeJoint2D : public Behaviour<HingeJoint2D, Joint2D> {
 public:
  Vec2 anchor() const { return anchor_; }  // in this body's local frame
  void SetAnchor(Vec2 a);
  // In the connected body's local frame (world point when connected to nothing).
  Vec2 connectedAnchor() const;
  void SetConnectedAnchor(Vec2 a);  // rebuilds the joint; turns auto-configuration off
  bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
  void SetAutoConfigureConnectedAnchor(bool a);

  bool useLimits() const { return useLimits_; }
  void SetUseLimits(bool on);
  float lowerAngle() const { return lower_; }  // degrees, relative to the pose at creation
  float upperAngle() const { return upper_; }
  void SetLimits(float lowerDeg, float upperDeg);
  // Joint friction: a motor at speed 0 with this maximum torque (0 = none).
  float friction() const { return frictionTorque_; }
  void SetFriction(float maxTorque);

 private:
  friend class PhysicsWorld;
  Vec2 anchor_;
  Vec2 connectedAnchor_;
  bool autoConfigure_ = true;
  bool useLimits_ = false;
  float lower_ = 0, upper_ = 0;
  float frictionTorque_ = 0;
};

class FixedJoint2D : public Behaviour<FixedJoint2D, Joint2D> {};

// World-wide physics settings: gravity and the layer collision matrix.
namespace Physics2D {
void SetLayerCollision(int layerA, int layerB, bool collide);
bool LayersCollide(int layerA, int layerB);
void ResetLayerCollisions();  // every layer collides with every layer
Vec2 gravity();
void SetGravity(Vec2 g);
}  // namespace Physics2D

}  // namespace eng
