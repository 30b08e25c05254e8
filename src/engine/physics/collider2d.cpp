/*
 * Keeps a Box2D fixture matching a collider's settings. Activation registers the collider with the
 * physics world and calls Rebuild; setters that change shape, placement or density reach Rebuild
 * through Changed. Rebuild drops the old fixture and creates a new one, either on the body of the
 * rigid body above or on a static body of its own. While the world is locked it just sets
 * needsRebuild_.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {
namespace {
constexpr float kMinExtent = 0.001f;  // Box2D aborts on an empty box
}  // namespace

// Copies settings alone. fixture_ and ownBody_ stay out, since two colliders holding one fixture
// would both destroy it.
Collider2D::Collider2D(const Collider2D& o)
    : Component(o), offset_(o.offset_), trigger_(o.trigger_), friction_(o.friction_), density_(o.density_) {}

// Caches the lookup until the world's structure version changes, including the answer that there
// is no body. The cache holds a handle, resolved through the registry on a hit, so no raw pointer
// is kept between calls.
Rigidbody2D* BodyAbove::Get(const GameObject* from) {
  if (!from) return nullptr;
  World& w = from->world();
  if (known_ && version_ == w.structureVersion()) return static_cast<Rigidbody2D*>(w.registry().Get(body_));
  Rigidbody2D* rb = from->GetComponentInParent<Rigidbody2D>();
  body_ = rb ? rb->handle() : Handle{};
  version_ = w.structureVersion();
  known_ = true;
  return rb;
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return bodyAbove_.Get(gameObject()); }

// --- life cycle -----------------------------------------------------------------

void Collider2D::OnActivated() {
  PhysicsWorld& pw = PhysicsWorld::Of(*this);
  pw.Add(this);
  registered_ = true;
  Rebuild();
}

void Collider2D::OnDeactivated() { DropFixture(); }

void Collider2D::OnDestroyed() {
  // Set first, so that a Rebuild from here on returns without making a new fixture.
  gone_ = true;
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  if (!pw) return;
  DropFixture();
  pw->Remove(this);
}

void Collider2D::OnLayerChanged() {
  if (!fixture_) return;
  b2Filter filter = fixture_->GetFilterData();
  filter.categoryBits = static_cast<uint16>(gameObject()->layer());
  fixture_->SetFilterData(filter);  // re-filters its contacts by itself
}

void Collider2D::Changed() {
  if (registered_ && gameObject()->activeInHierarchy()) Rebuild();
}

void Collider2D::DropFixture() {
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  if (!pw) return;
  if (fixture_) {
    b2Body* body = fixture_->GetBody();
    pw->DestroyFixture(fixture_);
    fixture_ = nullptr;
    // The body has lost a fixture, so its mass is applied again. The handle and the body_ check
    // cover a rigid body that has gone or now has another body.
    if (body != ownBody_)
      if (auto* rb = pw->Resolve<Rigidbody2D>(attachedTo_); rb && rb->body_ == body) rb->ApplyMass();
  }
  if (ownBody_) pw->DestroyBody(ownBody_);
  ownBody_ = nullptr;
  attachedTo_ = {};
}

// The fixture hangs on the body of the nearest ancestor with a rigid body, placed
// by this object's pose relative to that body; with no body above, on a static
// body of its own that follows this object.
void Collider2D::Rebuild() {
  PhysicsWorld* pw = PhysicsWorld::Find(*this);
  if (!pw || gone_) return;
  // Box2D can't create or destroy fixtures during a step, so the old fixture stays in place until
  // a later rebuild.
  if (pw->locked()) {
    needsRebuild_ = true;
    return;
  }
  needsRebuild_ = false;
  DropFixture();
  // Recorded even when no fixture follows, so SetEnabled compares with the state last applied
  // here.
  appliedEnabled_ = enabled;
  if (!enabled || !gameObject()->activeInHierarchy()) return;

  b2Body* body = nullptr;
  Rigidbody2D* rb = attachedRigidbody();
  PhysicsPose rel;
  if (rb) {
    if (!rb->body_) {  // its body comes with its activation and claims this collider
      needsRebuild_ = true;
      return;
    }
    body = rb->body_;
    RelativePose(gameObject(), rb->gameObject(), &rel);
    attachedTo_ = rb->handle();
  } else {
    b2BodyDef def;
    ownSynced_ = WorldPose(gameObject());
    def.type = b2_staticBody;
    def.position = ToB2(ownSynced_.p);
    def.angle = ownSynced_.deg * kDeg2Rad;
    ownBody_ = body = pw->box2d().CreateBody(&def);
  }
  rel_ = rel;

  ShapeSpec spec = shape();
  // The offset turns with the object: with rel at (2, 0) and 90 degrees, an offset of (1, 0) puts
  // the centre at (2, 1). On its own static body rel keeps its default, as that body already has
  // the object's world pose.
  b2Vec2 centre = ToB2(rel.p + Rotate(offset_, rel.deg));
  b2PolygonShape box;
  b2CircleShape circle;
  b2FixtureDef def;
  if (spec.circle) {
    circle.m_radius = spec.radius;
    circle.m_p = centre;
    def.shape = &circle;
  } else {
    box.SetAsBox(spec.halfSize.x, spec.halfSize.y, centre, rel.deg * kDeg2Rad);
    def.shape = &box;
  }
  def.friction = friction_;
  def.density = trigger_ ? 0.f : density_;  // a trigger never moves the centre of mass
  def.isSensor = trigger_;
  def.filter.categoryBits = static_cast<uint16>(gameObject()->layer());  // the layer, read by our filter
  def.filter.maskBits = 0xFFFF;
  def.userData.pointer = pw->Pack(handle());
  fixture_ = body->CreateFixture(&def);
  if (rb) rb->ApplyMass();
}

// --- settings ----------------------------------------------------------------------

void Collider2D::SetOffset(Vec2 o) {
  if (!IsFinite(o) || o == offset_) return;
  offset_ = o;
  Changed();
}

void Collider2D::SetTrigger(bool t) {
  if (t == trigger_) return;
  trigger_ = t;
  Changed();  // a fresh fixture: its old contacts end, new ones begin with the new kind
}

void Collider2D::SetEnabled(bool e) {
  enabled = e;
  if (e != appliedEnabled_) Changed();
}

void Collider2D::SetFriction(float f) {
  if (std::isnan(f)) return;
  friction_ = std::max(0.f, f);
  if (fixture_) fixture_->SetFriction(friction_);
}

void Collider2D::SetDensity(float d) {
  if (std::isnan(d) || d == density_) return;
  // Unlike friction, density goes through a rebuild, which calls ApplyMass when there is a rigid
  // body above.
  density_ = std::max(0.f, d);
  Changed();
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
  if (!isActiveAndEnabled()) return false;
  // Tests the settings in the object's local space, without the fixture; the edge counts as
  // inside. With offset (2, 0) and half size (1, 0.5), the local point (3, 0.5) becomes (1, 0.5)
  // and is a hit.
  Vec2 local = gameObject()->InverseTransformPoint(worldPoint) - offset_;
  ShapeSpec s = shape();
  if (s.circle) return Dot(local, local) <= s.radius * s.radius;
  return std::fabs(local.x) <= s.halfSize.x && std::fabs(local.y) <= s.halfSize.y;
}

// --- shapes ---------------------------------------------------------------------------

void BoxCollider2D::SetSize(Vec2 s) {
  if (!IsFinite(s)) return;
  // Clamped before the comparison, so asking for 0 twice in a row rebuilds at most once.
  s = {std::max(s.x, kMinExtent), std::max(s.y, kMinExtent)};
  if (s == size_) return;
  size_ = s;
  Changed();
}

Collider2D::ShapeSpec BoxCollider2D::shape() const {
  ShapeSpec s;
  s.halfSize = {std::max(size_.x, kMinExtent) * 0.5f, std::max(size_.y, kMinExtent) * 0.5f};
  return s;
}

void CircleCollider2D::SetRadius(float r) {
  if (std::isnan(r)) return;
  r = std::max(r, kMinExtent);
  if (r == radius_) return;
  radius_ = r;
  Changed();
}

Collider2D::ShapeSpec CircleCollider2D::shape() const {
  ShapeSpec s;
  s.circle = true;
  s.radius = std::max(radius_, kMinExtent);
  return s;
}

}  // namespace eng
