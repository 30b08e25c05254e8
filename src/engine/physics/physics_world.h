#pragma once
// The physics module: one Box2D world per engine world, made by the first physics
// component. Each fixed step it syncs what game code changed, steps Box2D, writes
// body poses back to the objects, breaks overloaded joints and then dispatches the
// contact callbacks recorded during the step.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/world.h"
#include "engine/physics/contact_events.h"
#include "engine/physics/physics.h"

namespace eng {

class PhysicsWorld : public Module {
 public:
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;

  PhysicsWorld();
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Of(const Component& c);    // made on first use
  static PhysicsWorld* Find(const Component& c);  // null before the first physics component

  void PhysicsStep(float dt) override;

  b2World& box2d() { return world_; }
  b2Body* ground() const { return ground_; }  // partner of joints connected to nothing
  bool locked() const { return world_.IsLocked(); }
  float lastInvDt() const { return invDt_; }
  uint64_t steps() const { return steps_; }
  World& world() const { return *owner_; }

  // --- bookkeeping for the components ------------------------------------
  void Add(Rigidbody2D* rb);
  void Add(Collider2D* c);
  void Add(Joint2D* j);
  void Remove(Rigidbody2D* rb);
  void Remove(Collider2D* c);
  void Remove(Joint2D* j);
  // Box2D objects go through here: while the world is locked they wait for the next step.
  void DestroyBody(b2Body* body);
  void DestroyFixture(b2Fixture* fixture);
  void DestroyJoint(b2Joint* joint);
  // A new body takes over the colliders below it that belong to it.
  void ClaimColliders(Rigidbody2D* rb);
  void RefilterAll();
  void SetIgnored(Collider2D* a, Collider2D* b, bool ignore);
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) const;

  // Box2D user data holds the index and generation of the owning component.
  uint64_t Pack(Handle h);
  Handle Unpack(uint64_t data) const;
  template <class T>
  T* Resolve(Handle h) const {
    return static_cast<T*>(owner_->registry().Get(h));
  }
  Collider2D* ColliderOf(b2Fixture* f) const;

 private:
  class Destruction;
  class Filter;
  void FlushGraves();
  void SyncSettings();
  const std::vector<Rigidbody2D*>& SyncBodies();  // active bodies, parents before children
  void SyncColliders();
  void SyncJoints();
  void PrepareMoves(const std::vector<Rigidbody2D*>& bodies, float dt);
  void ApplyMove(Rigidbody2D* rb, float dt);
  void FollowParent(Rigidbody2D* rb, float dt);
  void FinishMoves(const std::vector<Rigidbody2D*>& bodies);
  void WritePoses(const std::vector<Rigidbody2D*>& bodies);
  void BreakJoints();
  void Unlist(uint64_t from, uint64_t partner);  // takes `partner` off `from`'s ignore list
  // The live components of `list` into `out` (dead handles leave the list).
  template <class T>
  std::vector<T*>& Live(std::vector<Handle>& list, std::vector<T*>& out);
  // What a kept list was made from: the world's structure (creation, destruction,
  // activity, parents) and this world's registrations.
  struct LiveKey {
    uint64_t tree = 0, edits = 0;
    bool known = false;
  };
  // Live() kept from the last step while nothing it reads changed: the same
  // components in the same order, without resolving every handle each step.
  // `activeOnly` keeps only components under active objects, for walks whose
  // first step skips the others.
  template <class T>
  std::vector<T*>& KeptLive(std::vector<Handle>& list, std::vector<T*>& out, LiveKey& key, bool activeOnly);

  World* owner_;
  Physics2D::WorldSettings* settings_;  // the owner's gravity and layer matrix
  b2World world_;
  b2Body* ground_ = nullptr;
  ContactEvents events_;
  std::unique_ptr<Destruction> destruction_;
  std::unique_ptr<Filter> filter_;
  std::vector<Handle> bodies_;  // registered components, in order of activation
  std::vector<Handle> colliders_;
  std::vector<Handle> joints_;
  // Reused every step instead of made afresh.
  std::vector<Rigidbody2D*> liveBodies_, stepBodies_;
  std::vector<std::pair<int, Rigidbody2D*>> byDepth_;
  std::vector<Collider2D*> liveColliders_;
  std::vector<Joint2D*> liveJoints_;
  LiveKey liveBodiesKey_, liveCollidersKey_, liveJointsKey_;
  uint64_t edits_ = 0;                // bumped whenever a list above gains or loses a handle
  std::vector<b2Body*> graveBodies_;  // destroyed while the world was locked
  std::vector<b2Fixture*> graveFixtures_;
  std::vector<b2Joint*> graveJoints_;
  b2Body* dyingBody_ = nullptr;   // body being destroyed: its own joints are not "broken"
  std::vector<Handle> released_;  // colliders whose body went away under them
  // Collider pairs kept apart, listed under both: a collider's own list is all a
  // pair check or its removal reads (a figure's parts ignore each other, so a walk
  // over every pair at each removal was most of destroying an arrow).
  std::unordered_map<uint64_t, std::vector<uint64_t>> ignored_;
  uint32_t serial_ = 0;  // world serial of every handle packed here
  uint32_t matrixVersion_ = 0;
  float invDt_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace eng
