#pragma once
// Game-facing physics: rigid bodies, colliders and joints as components, on Box2D 2.4.
// Every setter works before the object is active (the value is kept and applied
// when the Box2D object is made) and at run time (applied at once, or deferred to
// just before the next step when Box2D forbids the change at this moment).
//
// Callbacks arrive after the physics step, never inside it: OnCollisionBegin once
// per touching collider pair, OnTriggerStay every step while a trigger overlaps,
// OnTriggerExit when the overlap ends or a collider is disabled, deactivated or
// destroyed. They reach every enabled component on the collider's own object, on
// both sides. `other` of OnTriggerExit is null when the other object was destroyed.
// Box2D makes no contacts between two non-dynamic bodies: a trigger with no body
// of its own sees dynamic bodies only.
#include <array>
#include <cstdint>
#include <limits>

#include "engine/core/object.h"

class b2Body;
class b2Fixture;
class b2Joint;
class b2World;

namespace eng {

class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };

// A pose in the plane: position and rotation in degrees (engine use).
struct PhysicsPose {
  Vec2 p;
  float deg = 0;
  bool operator==(const PhysicsPose&) const = default;
};

class Rigidbody2D;

// The nearest rigid body at or above an object, remembered while the world's tree
// holds still (World::structureVersion): the walk casts every component on the way,
// and the physics step asks for it every step (engine use).
class BodyAbove {
 public:
  Rigidbody2D* Get(const GameObject* from);
  void Forget() { known_ = false; }

 private:
  Handle body_;
  uint64_t version_ = 0;
  bool known_ = false;
};

class Rigidbody2D : public Behaviour<Rigidbody2D> {
 public:
  Rigidbody2D() = default;
  Rigidbody2D(const Rigidbody2D& o);

  BodyType bodyType() const { return type_; }
  void SetBodyType(BodyType t);  // Static and back to Dynamic clears velocity and pending forces
  float mass() const { return mass_; }
  void SetMass(float kg);  // kept within [0.0001, 1e6]; NaN is ignored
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
  // Rotations take the short way round. A kinematic body under a kinematic body
  // with no move of its own keeps its offset to it while that one moves.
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
  friend class Collider2D;
  friend class Joint2D;
  friend class HingeJoint2D;
  friend class FixedJoint2D;
  void CreateBody(PhysicsWorld& pw);
  void ApplySettings();  // everything kept here onto the Box2D body
  void ApplyMass();      // explicit mass, centre and inertia shape from the colliders
  void ClearPending();
  bool Locked() const;

  BodyType type_ = BodyType::Dynamic;  // settings, copied with a clone
  float mass_ = 1;
  float linearDamping_ = 0;
  float angularDamping_ = 0.05f;
  float gravityScale_ = 1;
  bool bullet_ = false;
  bool fixedRotation_ = false;
  Vec2 pendingVelocity_;  // set before the body exists
  bool hasPendingVelocity_ = false;
  float pendingAngularVelocity_ = 0;  // degrees per second
  bool hasPendingAngularVelocity_ = false;
  Vec2 pendingForce_;  // pushes given before the body exists
  Vec2 pendingImpulse_;
  bool movePos_ = false;  // MovePosition waiting for the next step
  Vec2 movePosTarget_;
  bool moveRot_ = false;  // MoveRotation waiting for the next step
  float moveRotTarget_ = 0;

  b2Body* body_ = nullptr;  // run-time state, never copied
  PhysicsPose synced_;      // object pose the body was last put at
  PhysicsPose stepTarget_;  // where the body ends the step being prepared
  Vec2 savedVelocity_;      // a kinematic move lends its velocity for one step
  float savedAngularVelocity_ = 0;
  bool restoreLinear_ = false;
  bool restoreAngular_ = false;
  bool follower_ = false;   // carried along by a kinematic body above it
  bool needsSync_ = false;  // a change waited for the world to unlock
  BodyAbove parentBody_;    // a follower's carrier: the body above the object's parent
  // What the last pose sync or write-back saw, so a step can tell that nobody
  // touched the object since: the sum of the pose versions of the object and its
  // ancestors and the world's tree version (synced_ is then still its pose), and
  // the body pose write-back placed the object at.
  uint64_t syncedStamp_ = 0, syncedTree_ = 0;
  bool syncedKnown_ = false;
  std::array<uint32_t, 3> writtenAt_{};  // the body's x, y and angle, bit for bit
  uint64_t writtenStamp_ = 0, writtenTree_ = 0;
  bool writtenKnown_ = false;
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
  friend class ContactEvents;
  struct ShapeSpec {
    bool circle = false;
    Vec2 halfSize;     // box
    float radius = 0;  // circle
  };
  virtual ShapeSpec shape() const = 0;
  void Changed();      // shape or flags changed: rebuild now or before the next step
  void Rebuild();      // fixture (and own body) made afresh from the settings
  void DropFixture();  // fixture and own body gone

  Vec2 offset_;
  bool trigger_ = false;
  float friction_ = 0.4f;
  float density_ = 1;
  b2Fixture* fixture_ = nullptr;
  b2Body* ownBody_ = nullptr;  // static body of a collider with no rigid body above it
  bool appliedEnabled_ = false;
  Handle attachedTo_;      // rigid body the fixture hangs on (none: own body)
  PhysicsPose rel_;        // pose relative to that body's object at the build
  PhysicsPose ownSynced_;  // object pose the own body was last put at
  bool needsRebuild_ = false;
  bool registered_ = false;      // activated and known to the physics world
  bool gone_ = false;            // OnDestroyed ran
  mutable BodyAbove bodyAbove_;  // attachedRigidbody()
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s);  // sizes below 0.001 are raised to 0.001

 protected:
  ShapeSpec shape() const override;

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);  // radii below 0.001 are raised to 0.001

 protected:
  ShapeSpec shape() const override;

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
  // A joint whose connected body is destroyed goes the same way.
  float breakForce() const { return breakForce_; }
  void SetBreakForce(float f);
  Vec2 reactionForce() const;  // of the last step
  float reactionTorque() const;
  // Largest reaction force seen over the steps so far, or since the last reset (tuning aid).
  float peakReactionForce() const { return peakForce_; }
  void ResetPeakReactionForce() { peakForce_ = 0; }
  bool isEnabled() const { return enabled; }
  void SetEnabled(bool e);  // a disabled joint has no Box2D joint behind it

  void Links(LinkVisitor& visit) override { visit(connected_); }
  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  int DestroyOrder() const override { return 0; }

 protected:
  friend class PhysicsWorld;
  // Anchors and reference angle from the current poses: `fresh` on a new partner,
  // otherwise only what was asked to be recomputed.
  virtual void Bind(b2Body* own, b2Body* other, bool fresh) = 0;
  virtual b2Joint* Create(b2World& world, b2Body* other, b2Body* own) = 0;
  bool Build(PhysicsWorld& pw);  // false while a body it needs is missing
  void DropJoint();

  Ref<Rigidbody2D> connected_;
  float breakForce_ = std::numeric_limits<float>::infinity();
  b2Joint* joint_ = nullptr;
  bool dirty_ = true;         // rebuild the Box2D joint before the next step
  bool bound_ = false;        // anchors and reference taken for boundTo_
  Handle boundTo_;            // partner the binding was taken for (none: the world)
  float referenceAngle_ = 0;  // own angle minus partner angle at the binding, radians
  float peakForce_ = 0;
  bool warned_ = false;  // the set-up fault was reported once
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
  // Degrees: this body's turn relative to the connected one, from the pose at creation.
  float lowerAngle() const { return lower_; }
  float upperAngle() const { return upper_; }
  void SetLimits(float lowerDeg, float upperDeg);
  float jointAngle() const;  // degrees, same measure as the limits; 0 with no joint
  // Joint friction: a motor at speed 0 with this maximum torque (0 = none).
  float friction() const { return frictionTorque_; }
  void SetFriction(float maxTorque);

 protected:
  void Bind(b2Body* own, b2Body* other, bool fresh) override;
  b2Joint* Create(b2World& world, b2Body* other, b2Body* own) override;

 private:
  friend class PhysicsWorld;
  Vec2 anchor_;
  Vec2 connectedAnchor_;
  bool autoConfigure_ = true;
  bool anchorStale_ = false;  // auto anchor to be taken again at the next build
  bool useLimits_ = false;
  float lower_ = 0, upper_ = 0;
  float frictionTorque_ = 0;
};

// A weld: holds its body at the pose it had to the connected body when built.
class FixedJoint2D : public Behaviour<FixedJoint2D, Joint2D> {
 protected:
  void Bind(b2Body* own, b2Body* other, bool fresh) override;
  b2Joint* Create(b2World& world, b2Body* other, b2Body* own) override;

 private:
  Vec2 connectedAnchor_;  // this body's origin in the partner's frame at the binding
};

// World-wide physics settings: gravity and the layer collision matrix.
// Gravity and the layer matrix belong to the current world: each world steps its
// own Box2D world with its own settings.
namespace Physics2D {
void SetLayerCollision(int layerA, int layerB, bool collide);
bool LayersCollide(int layerA, int layerB);
void ResetLayerCollisions();  // every layer collides with every layer
Vec2 gravity();
void SetGravity(Vec2 g);
// Keeps two colliders from colliding (a stuck arrow's shaft and its host).
void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);
uint32_t MatrixVersion();  // bumped by every change of the matrix (engine use)

// Engine use: one world's settings, which its physics module keeps a pointer to.
struct WorldSettings {
  static constexpr int kLayers = 32;
  std::array<uint32_t, kLayers> matrix = [] {
    std::array<uint32_t, kLayers> m;
    m.fill(0xFFFFFFFFu);
    return m;
  }();  // bit b of row a: layers a and b collide
  uint32_t version = 1;
  Vec2 gravity{0, -9.81f};
  bool Collide(int layerA, int layerB) const;
};
WorldSettings& SettingsOf(World& world);
}  // namespace Physics2D

}  // namespace eng
