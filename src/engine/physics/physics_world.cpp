#include "engine/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/physics/box2d_glue.h"

namespace eng {

// The user data holds a whole packed handle. Box2D's default field is pointer-sized,
// so a 32-bit build (wasm32) needs Box2D built with web/box2d/b2_user_settings.h.
static_assert(sizeof(b2BodyUserData::pointer) >= sizeof(uint64_t) &&
                  sizeof(b2FixtureUserData::pointer) >= sizeof(uint64_t) &&
                  sizeof(b2JointUserData::pointer) >= sizeof(uint64_t),
              "Box2D user data must hold 64 bits: build Box2D with B2_USER_SETTINGS (web/box2d)");

// Box2D destroys the joints and fixtures of a body it destroys; the components
// that owned them hear it here.
class PhysicsWorld::Destruction : public b2DestructionListener {
 public:
  explicit Destruction(PhysicsWorld& pw) : pw_(pw) {}

  void SayGoodbye(b2Joint* joint) override {
    std::erase(pw_.graveJoints_, joint);
    auto* j = pw_.Resolve<Joint2D>(pw_.Unpack(joint->GetUserData().pointer));
    if (!joint->GetUserData().pointer || !j) return;
    j->joint_ = nullptr;
    j->dirty_ = true;
    // Its partner went away: the joint is gone for good, as if it broke.
    if (joint->GetBodyB() != pw_.dyingBody_) pw_.world().Destroy(j);
  }

  void SayGoodbye(b2Fixture* fixture) override {
    std::erase(pw_.graveFixtures_, fixture);
    Collider2D* c = pw_.ColliderOf(fixture);
    if (!c) return;
    c->fixture_ = nullptr;
    c->attachedTo_ = {};
    pw_.released_.push_back(c->handle());
  }

 private:
  PhysicsWorld& pw_;
};

class PhysicsWorld::Filter : public b2ContactFilter {
 public:
  explicit Filter(const PhysicsWorld& pw) : pw_(pw) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return pw_.ShouldCollide(a, b); }

 private:
  const PhysicsWorld& pw_;
};

PhysicsWorld::PhysicsWorld() : PhysicsWorld(World::Current()) {}

PhysicsWorld::PhysicsWorld(World& world)
    : owner_(&world),
      settings_(&Physics2D::SettingsOf(world)),
      world_(ToB2(settings_->gravity)),
      events_(*this),
      destruction_(std::make_unique<Destruction>(*this)),
      filter_(std::make_unique<Filter>(*this)) {
  world_.SetContactListener(&events_);
  world_.SetDestructionListener(destruction_.get());
  world_.SetContactFilter(filter_.get());
  // No sleeping: triggers on still bodies must keep seeing resting bodies, and
  // joint forces must be fresh every step for breaking.
  world_.SetAllowSleeping(false);
  b2BodyDef def;
  ground_ = world_.CreateBody(&def);
  matrixVersion_ = settings_->version;
}

PhysicsWorld::~PhysicsWorld() {
  world_.SetContactListener(nullptr);
  world_.SetDestructionListener(nullptr);
  world_.SetContactFilter(nullptr);
}

PhysicsWorld& PhysicsWorld::Of(const Component& c) {
  assert(c.gameObject() && "A physics component must be attached to an object");
  World& w = c.gameObject()->world();
  return w.GetOrCreateModule<PhysicsWorld>(w);
}

PhysicsWorld* PhysicsWorld::Find(const Component& c) {
  return c.gameObject() ? c.gameObject()->world().GetModule<PhysicsWorld>() : nullptr;
}

// --- handles --------------------------------------------------------------------

uint64_t PhysicsWorld::Pack(Handle h) {
  if (serial_ == 0) serial_ = h.world;
  assert(h.world == serial_ && "A component of another world was handed to this physics world");
  return PackHandle(h);
}

Handle PhysicsWorld::Unpack(uint64_t data) const { return UnpackHandle(data, serial_); }

Collider2D* PhysicsWorld::ColliderOf(b2Fixture* f) const {
  const uint64_t data = f->GetUserData().pointer;
  return data ? Resolve<Collider2D>(Unpack(data)) : nullptr;
}

template <class T>
std::vector<T*>& PhysicsWorld::Live(std::vector<Handle>& list, std::vector<T*>& out) {
  out.clear();
  if (std::erase_if(list, [&](Handle h) {
        T* t = Resolve<T>(h);
        if (t) out.push_back(t);
        return t == nullptr;
      }))
    ++edits_;
  return out;
}

// A component leaves the registry only after its OnDestroyed took it off these
// lists, and an object's activity changes only with a structure change: so with
// neither the structure nor the lists changed, the kept list is what Live() gives.
template <class T>
std::vector<T*>& PhysicsWorld::KeptLive(std::vector<Handle>& list, std::vector<T*>& out, LiveKey& key,
                                        bool activeOnly) {
  const uint64_t tree = owner_->structureVersion();
  if (key.known && key.tree == tree && key.edits == edits_) return out;
  Live(list, out);
  if (activeOnly) std::erase_if(out, [](T* t) { return !t->gameObject()->activeInHierarchy(); });
  key = {tree, edits_, true};
  return out;
}

// --- bookkeeping ------------------------------------------------------------------

namespace {
bool AddOnce(std::vector<Handle>& list, Handle h) {
  if (std::find(list.begin(), list.end(), h) != list.end()) return false;
  list.push_back(h);
  return true;
}
}  // namespace

void PhysicsWorld::Add(Rigidbody2D* rb) { edits_ += AddOnce(bodies_, rb->handle()); }
void PhysicsWorld::Add(Collider2D* c) { edits_ += AddOnce(colliders_, c->handle()); }
void PhysicsWorld::Add(Joint2D* j) { edits_ += AddOnce(joints_, j->handle()); }
void PhysicsWorld::Remove(Rigidbody2D* rb) { edits_ += std::erase(bodies_, rb->handle()) > 0; }
void PhysicsWorld::Remove(Joint2D* j) { edits_ += std::erase(joints_, j->handle()) > 0; }

void PhysicsWorld::Remove(Collider2D* c) {
  edits_ += std::erase(colliders_, c->handle()) > 0;
  const uint64_t k = PackHandle(c->handle());
  auto it = ignored_.find(k);
  if (it == ignored_.end()) return;
  const std::vector<uint64_t> partners = std::move(it->second);
  ignored_.erase(it);
  for (uint64_t p : partners) Unlist(p, k);
}

void PhysicsWorld::DestroyBody(b2Body* body) {
  if (locked()) {
    graveBodies_.push_back(body);
    return;
  }
  dyingBody_ = body;
  world_.DestroyBody(body);
  dyingBody_ = nullptr;
  // Colliders that hung on it and are still in play find their next body.
  std::vector<Handle> released;
  released.swap(released_);
  for (Handle h : released)
    if (auto* c = Resolve<Collider2D>(h)) c->Rebuild();
}

// The fixture's user data stays until it is gone: its ending contacts still name their colliders.
void PhysicsWorld::DestroyFixture(b2Fixture* fixture) {
  if (locked()) {
    fixture->GetUserData().pointer = 0;
    graveFixtures_.push_back(fixture);
    return;
  }
  fixture->GetBody()->DestroyFixture(fixture);
}

void PhysicsWorld::DestroyJoint(b2Joint* joint) {
  joint->GetUserData().pointer = 0;
  if (locked()) {
    graveJoints_.push_back(joint);
    return;
  }
  world_.DestroyJoint(joint);
}

void PhysicsWorld::FlushGraves() {
  // Joints first, then fixtures, then bodies: a body takes its own with it.
  while (!graveJoints_.empty()) {
    b2Joint* j = graveJoints_.back();
    graveJoints_.pop_back();
    world_.DestroyJoint(j);
  }
  while (!graveFixtures_.empty()) {
    b2Fixture* f = graveFixtures_.back();
    graveFixtures_.pop_back();
    f->GetBody()->DestroyFixture(f);
  }
  std::vector<b2Body*> bodies;
  bodies.swap(graveBodies_);
  for (b2Body* b : bodies) DestroyBody(b);
}

void PhysicsWorld::ClaimColliders(Rigidbody2D* rb) {
  std::vector<GameObject*> stack{rb->gameObject()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < o->components().size(); ++i) {
      auto* c = dynamic_cast<Collider2D*>(o->components()[i].get());
      if (!c || !c->registered_ || c->gone_ || !c->isActiveAndEnabled()) continue;
      if (c->attachedRigidbody() == rb && (!c->fixture_ || c->fixture_->GetBody() != rb->body_)) c->Rebuild();
    }
    // Below another body its colliders are that body's.
    for (GameObject* ch : o->children())
      if (!ch->GetComponent<Rigidbody2D>()) stack.push_back(ch);
  }
}

// --- filtering -----------------------------------------------------------------

bool PhysicsWorld::ShouldCollide(b2Fixture* a, b2Fixture* b) const {
  if (!settings_->Collide(a->GetFilterData().categoryBits, b->GetFilterData().categoryBits)) return false;
  if (ignored_.empty()) return true;
  auto it = ignored_.find(a->GetUserData().pointer);
  if (it == ignored_.end()) return true;
  const uint64_t kb = b->GetUserData().pointer;
  return std::find(it->second.begin(), it->second.end(), kb) == it->second.end();
}

void PhysicsWorld::Unlist(uint64_t from, uint64_t partner) {
  auto it = ignored_.find(from);
  if (it == ignored_.end()) return;
  std::erase(it->second, partner);
  if (it->second.empty()) ignored_.erase(it);
}

void PhysicsWorld::SetIgnored(Collider2D* a, Collider2D* b, bool ignore) {
  const uint64_t ka = PackHandle(a->handle()), kb = PackHandle(b->handle());
  if (ignore) {
    for (auto [from, partner] : {std::pair{ka, kb}, std::pair{kb, ka}}) {
      std::vector<uint64_t>& list = ignored_[from];
      if (std::find(list.begin(), list.end(), partner) == list.end()) list.push_back(partner);
    }
  } else {
    Unlist(ka, kb);
    Unlist(kb, ka);
  }
  if (a->fixture_) a->fixture_->Refilter();
  if (b->fixture_) b->fixture_->Refilter();
}

void PhysicsWorld::RefilterAll() {
  matrixVersion_ = settings_->version;
  std::vector<Collider2D*> colliders;  // rare, and game code may call it from a callback
  for (Collider2D* c : Live(colliders_, colliders))
    if (c->fixture_) c->fixture_->Refilter();
}

// --- the step --------------------------------------------------------------------

void PhysicsWorld::PhysicsStep(float dt) {
  if (!(dt > 0)) return;
  FlushGraves();
  SyncSettings();
  const std::vector<Rigidbody2D*>& bodies = SyncBodies();
  SyncColliders();
  SyncJoints();
  PrepareMoves(bodies, dt);
  world_.Step(dt, kVelocityIterations, kPositionIterations);
  invDt_ = 1.f / dt;
  ++steps_;
  FinishMoves(bodies);
  WritePoses(bodies);
  BreakJoints();
  events_.SettleOverlaps();
  events_.Dispatch();
}

void PhysicsWorld::SyncSettings() {
  b2Vec2 g = ToB2(settings_->gravity);
  if (!(world_.GetGravity() == g)) world_.SetGravity(g);
  if (matrixVersion_ != settings_->version) RefilterAll();
}

namespace {
// A float's bits (the web's libc++ has no std::bit_cast): -0 and 0 differ.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

}  // namespace

const std::vector<Rigidbody2D*>& PhysicsWorld::SyncBodies() {
  byDepth_.clear();
  int maxDepth = 0;
  const uint64_t tree = owner_->structureVersion();
  for (Rigidbody2D* rb : KeptLive(bodies_, liveBodies_, liveBodiesKey_, true)) {
    GameObject* o = rb->gameObject();
    if (!o->activeInHierarchy()) continue;
    if (rb->needsSync_) rb->ApplySettings();
    if (!rb->body_) continue;
    if (rb->body_->IsEnabled() != rb->enabled) rb->body_->SetEnabled(rb->enabled);
    // Moved by game code since the last step: the body jumps there.
    const uint64_t stamp = o->worldPoseStamp();
    if (!rb->syncedKnown_ || rb->syncedStamp_ != stamp || rb->syncedTree_ != tree) {
      PhysicsPose pose = WorldPose(o);
      if (!(pose == rb->synced_)) {
        Teleport(rb->body_, pose);
        rb->synced_ = pose;
      }
      rb->syncedStamp_ = stamp;
      rb->syncedTree_ = tree;
      rb->syncedKnown_ = true;
    }
    int depth = 0;
    for (GameObject* p = o->parent(); p; p = p->parent()) ++depth;
    maxDepth = std::max(maxDepth, depth);
    byDepth_.push_back({depth, rb});
  }
  // Trees are a few levels deep: one pass per level keeps activation order
  // within a level, without a sort.
  stepBodies_.clear();
  for (int d = 0; d <= maxDepth; ++d)
    for (auto& e : byDepth_)
      if (e.first == d) stepBodies_.push_back(e.second);
  return stepBodies_;
}

void PhysicsWorld::SyncColliders() {
  for (Collider2D* c : KeptLive(colliders_, liveColliders_, liveCollidersKey_, true)) {
    GameObject* o = c->gameObject();
    // Destroyed this frame: kept as it is until the end of the frame.
    if (!o->activeInHierarchy() || c->gone_ || c->destroyPending()) continue;
    if (c->needsRebuild_ || c->enabled != c->appliedEnabled_) {
      c->Rebuild();
      continue;
    }
    if (!c->fixture_) continue;
    if (c->ownBody_) {
      if (c->attachedRigidbody()) {  // moved under a body
        c->Rebuild();
        continue;
      }
      PhysicsPose pose = WorldPose(o);
      if (!(pose == c->ownSynced_)) {
        Teleport(c->ownBody_, pose);
        c->ownSynced_ = pose;
      }
      continue;
    }
    auto* rb = Resolve<Rigidbody2D>(c->attachedTo_);
    if (rb && rb->destroyPending()) continue;  // its colliders move on when it is gone
    PhysicsPose rel;
    if (!rb || !rb->body_ || c->fixture_->GetBody() != rb->body_ || !RelativePose(o, rb->gameObject(), &rel) ||
        !(rel == c->rel_))
      c->Rebuild();
  }
}

void PhysicsWorld::SyncJoints() {
  for (Joint2D* j : KeptLive(joints_, liveJoints_, liveJointsKey_, false)) {
    if (j->destroyPending()) {  // removed this frame: out of the simulation now
      j->DropJoint();
      continue;
    }
    if (j->connected_.handle().gen != 0 && !j->connected_.get()) {  // its partner is gone
      j->DropJoint();
      owner_->Destroy(j);
      continue;
    }
    if (!j->gameObject()->activeInHierarchy()) continue;
    if (!j->enabled) {
      j->DropJoint();
      continue;
    }
    if (!j->joint_ || j->dirty_) j->Build(*this);
  }
}

void PhysicsWorld::PrepareMoves(const std::vector<Rigidbody2D*>& bodies, float dt) {
  for (Rigidbody2D* rb : bodies) {
    b2Body* b = rb->body_;
    rb->follower_ = rb->restoreLinear_ = rb->restoreAngular_ = false;
    PhysicsPose now = BodyPose(b);
    Vec2 v = ToVec(b->GetLinearVelocity());
    rb->stepTarget_ = {now.p + v * dt, now.deg + b->GetAngularVelocity() * kRad2Deg * dt};
    if (!b->IsEnabled() || b->GetType() == b2_staticBody) {
      rb->movePos_ = rb->moveRot_ = false;
      continue;
    }
    if (rb->movePos_ || rb->moveRot_)
      ApplyMove(rb, dt);
    else if (b->GetType() == b2_kinematicBody)
      FollowParent(rb, dt);
  }
}

namespace {
// Box2D moves a body at most b2_maxTranslation and b2_maxRotation in a step; a
// kinematic move beyond that is made as a jump (a dynamic one takes more steps).
bool TooFarForOneStep(Vec2 move, float turnDeg) {
  return move.Length() > 0.9f * b2_maxTranslation || std::fabs(turnDeg * kDeg2Rad) > 0.9f * b2_maxRotation;
}
}  // namespace

// Velocities that reach the target in this one step. A kinematic body gets its
// own velocity back afterwards; a dynamic one keeps what the solver made of it.
void PhysicsWorld::ApplyMove(Rigidbody2D* rb, float dt) {
  b2Body* b = rb->body_;
  const bool kinematic = b->GetType() == b2_kinematicBody;
  PhysicsPose now = BodyPose(b);
  PhysicsPose target = rb->stepTarget_;
  if (rb->moveRot_) target.deg = now.deg + WrapDeg180(rb->moveRotTarget_ - now.deg);
  if (rb->movePos_) target.p = rb->movePosTarget_;
  const bool jump = kinematic && TooFarForOneStep(rb->movePos_ ? target.p - now.p : Vec2{}, target.deg - now.deg);
  if (jump) Teleport(b, {rb->movePos_ ? target.p : now.p, rb->moveRot_ ? target.deg : now.deg});
  if (kinematic) {
    rb->savedVelocity_ = ToVec(b->GetLinearVelocity());
    rb->savedAngularVelocity_ = b->GetAngularVelocity();
    rb->restoreLinear_ = rb->movePos_;
    rb->restoreAngular_ = rb->moveRot_;
  }
  if (rb->moveRot_) b->SetAngularVelocity(jump ? 0.f : (target.deg - now.deg) * kDeg2Rad / dt);
  if (rb->movePos_) {
    Vec2 centre = target.p + Rotate(ToVec(b->GetLocalCenter()), target.deg);
    b->SetLinearVelocity(jump ? b2Vec2(0, 0) : ToB2((centre - ToVec(b->GetWorldCenter())) / dt));
  }
  rb->stepTarget_ = target;
  rb->movePos_ = rb->moveRot_ = false;
}

// A kinematic body under a kinematic body keeps its offset to it (an arrow lying
// on the bow moves as one piece).
void PhysicsWorld::FollowParent(Rigidbody2D* rb, float dt) {
  GameObject* o = rb->gameObject();
  Rigidbody2D* parent = rb->parentBody_.Get(o->parent());
  if (!parent || !parent->body_ || !parent->body_->IsEnabled() || parent->body_->GetType() != b2_kinematicBody) return;
  PhysicsPose rel;
  if (!RelativePose(o, parent->gameObject(), &rel)) return;
  b2Body* b = rb->body_;
  PhysicsPose now = BodyPose(b);
  PhysicsPose target = Compose(parent->stepTarget_, rel);
  float turn = WrapDeg180(target.deg - now.deg);
  if (TooFarForOneStep(target.p - now.p, turn)) {
    Teleport(b, target);
    b->SetLinearVelocity(b2Vec2(0, 0));
    b->SetAngularVelocity(0);
  } else {
    b->SetLinearVelocity(ToB2((target.p - now.p) / dt));
    b->SetAngularVelocity(turn * kDeg2Rad / dt);
  }
  rb->stepTarget_ = target;
  rb->follower_ = true;
}

void PhysicsWorld::FinishMoves(const std::vector<Rigidbody2D*>& bodies) {
  for (Rigidbody2D* rb : bodies) {
    if (rb->restoreLinear_) rb->body_->SetLinearVelocity(ToB2(rb->savedVelocity_));
    if (rb->restoreAngular_) rb->body_->SetAngularVelocity(rb->savedAngularVelocity_);
    rb->restoreLinear_ = rb->restoreAngular_ = false;
  }
}

namespace {
// Sets the object's world pose to the body's, keeping its depth, and returns its
// world pose as WorldPose() reads it back: the same arithmetic as SetPosition,
// SetRotation and position(), with the parent's pose read once.
PhysicsPose PlaceAtBody(GameObject* o, Vec2 p, float deg) {
  const GameObject* parent = o->parent();
  if (!parent) {
    o->SetLocalPosition({p.x, p.y, o->localPosition().z});
    o->SetLocalRotation(deg);
    return {p, deg};
  }
  const Vec3 pp = parent->position();
  const float pr = parent->rotation();
  const float worldZ = pp.z + o->localPosition().z;
  const Vec2 l = RotateBy(p - pp.xy(), SinCosNegated(parent->worldSinCos(), pr));
  o->SetLocalPosition({l.x, l.y, worldZ - pp.z});
  o->SetLocalRotation(deg - pr);
  return WorldPose(o);
}
}  // namespace

// Parents before children, so a child's world pose is set against its parent's new one.
namespace {
// Element by element: std::array's == becomes a call to memcmp, in every step.
bool SameBits(const std::array<uint32_t, 3>& a, const std::array<uint32_t, 3>& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
}  // namespace

void PhysicsWorld::WritePoses(const std::vector<Rigidbody2D*>& bodies) {
  const uint64_t tree = owner_->structureVersion();
  for (Rigidbody2D* rb : bodies) {
    b2Body* b = rb->body_;
    GameObject* o = rb->gameObject();
    if (!b->IsEnabled() || b->GetType() == b2_staticBody) continue;
    if (rb->follower_) {
      // The object kept its local offset; the body is put exactly onto it.
      rb->synced_ = WorldPose(o);
      Teleport(b, rb->synced_);
    } else {
      // A body that stayed where it was, under an object and ancestors nobody
      // moved: the object is already where writing would put it, bit for bit.
      const std::array<uint32_t, 3> at{Bits(b->GetPosition().x), Bits(b->GetPosition().y), Bits(b->GetAngle())};
      if (rb->writtenKnown_ && SameBits(rb->writtenAt_, at) && rb->writtenTree_ == tree &&
          rb->writtenStamp_ == o->worldPoseStamp())
        continue;
      rb->synced_ = PlaceAtBody(o, ToVec(b->GetPosition()), b->GetAngle() * kRad2Deg);
      rb->writtenAt_ = at;
    }
    // synced_ is the object's pose as it stands now.
    rb->syncedStamp_ = o->worldPoseStamp();
    rb->syncedTree_ = tree;
    rb->syncedKnown_ = true;
    if (!rb->follower_) {
      rb->writtenStamp_ = rb->syncedStamp_;
      rb->writtenTree_ = tree;
      rb->writtenKnown_ = true;
    }
  }
}

void PhysicsWorld::BreakJoints() {
  for (Joint2D* j : KeptLive(joints_, liveJoints_, liveJointsKey_, false)) {
    b2Joint* bj = j->joint_;
    if (!bj || j->destroyPending() || !bj->GetBodyA()->IsEnabled() || !bj->GetBodyB()->IsEnabled()) continue;
    float force = bj->GetReactionForce(invDt_).Length();
    j->peakForce_ = std::max(j->peakForce_, force);
    if (force > j->breakForce_) {
      // Gone from the simulation now; the component goes at the end of the frame.
      j->DropJoint();
      owner_->Destroy(j);
    }
  }
}

}  // namespace eng

// Box2D times every step and island for its profile (b2World::GetProfile), which
// the engine never reads: two clock reads per timer, a dozen timers a step. Its
// timer has a real clock only on Windows, Linux and Apple (on the web it is
// already a no-op); Debian's shared libbox2d calls these members through its
// PLT, so the definitions here, in an object every physics program links, take
// their place for the whole process. Only the profile reads zero; no step result
// depends on it. tests/engine/physics/body_test.cpp checks they are in effect.
#if defined(__linux__)
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.f; }
#endif
