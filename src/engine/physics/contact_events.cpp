/*
 * Collects Box2D's contact callbacks and turns them into collision begin, trigger stay and trigger
 * exit calls on components. BeginContact and EndContact call no component hooks; they record pairs
 * as handles. SettleOverlaps moves finished sensor overlaps to the exit list, so it has to run
 * before Dispatch for those exits to go out in the same round. Dispatch sends begins, stays and
 * exits in that order, to both objects of a pair.
 */
#include "engine/physics/contact_events.h"

#include <algorithm>

#include "engine/physics/box2d_glue.h"
#include "engine/physics/physics_world.h"

namespace eng {
namespace {
// Order doesn't matter: (A, B) and (B, A) count as one pair.
bool SamePair(const Handle& a1, const Handle& b1, const Handle& a2, const Handle& b2) {
  return (a1 == a2 && b1 == b2) || (a1 == b2 && b1 == a2);
}

// Joined bodies whose joint keeps them from colliding.
bool JointKeepsApart(b2Body* a, b2Body* b) {
  for (b2JointEdge* e = a->GetJointList(); e; e = e->next)
    if (e->other == b && !e->joint->GetCollideConnected()) return true;
  return false;
}
}  // namespace

bool ContactEvents::MakePair(b2Contact* contact, Pair* out) const {
  Collider2D* a = pw_.ColliderOf(contact->GetFixtureA());
  Collider2D* b = pw_.ColliderOf(contact->GetFixtureB());
  if (!a || !b) return false;
  *out = {a->handle(), b->handle(), a->gameObject()->handle(), b->gameObject()->handle()};
  return true;
}

ContactEvents::Overlap* ContactEvents::FindOverlap(const Pair& p) {
  for (Overlap& o : overlaps_)
    if (SamePair(o.pair.colA, o.pair.colB, p.colA, p.colB)) return &o;
  return nullptr;
}

void ContactEvents::BeginContact(b2Contact* contact) {
  Pair p;
  if (!MakePair(contact, &p)) return;
  if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) {
    if (Overlap* o = FindOverlap(p))
      ++o->touching;
    else
      overlaps_.push_back({p, 1});
    return;
  }
  // Sub-stepping of fast bodies can report one contact twice in a step.
  for (const Pair& b : begins_)
    if (SamePair(b.colA, b.colB, p.colA, p.colB)) return;
  begins_.push_back(p);
}

void ContactEvents::EndContact(b2Contact* contact) {
  Pair p;
  if (!MakePair(contact, &p)) return;
  // The entry stays at zero instead of being removed. A contact that ends and begins again before
  // SettleOverlaps runs takes the count from 1 to 0 and back to 1, and no exit is sent.
  if (Overlap* o = FindOverlap(p)) o->touching = std::max(0, o->touching - 1);
}

bool ContactEvents::BothInPlay(const Pair& p) const {
  auto* a = pw_.Resolve<Collider2D>(p.colA);
  auto* b = pw_.Resolve<Collider2D>(p.colB);
  return a && b && a->fixture_ && b->fixture_;
}

// Asks the geometry directly, after checking the conditions under which the two fixtures could
// have a contact at all. This keeps an overlap alive when its count has dropped to zero but the
// shapes still overlap.
bool ContactEvents::StillOverlapping(const Pair& p) const {
  auto* a = pw_.Resolve<Collider2D>(p.colA);
  auto* b = pw_.Resolve<Collider2D>(p.colB);
  if (!a || !b || !a->fixture_ || !b->fixture_ || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) return false;
  if (!a->fixture_->IsSensor() && !b->fixture_->IsSensor()) return false;
  b2Body* ba = a->fixture_->GetBody();
  b2Body* bb = b->fixture_->GetBody();
  if (ba == bb || !ba->IsEnabled() || !bb->IsEnabled()) return false;
  // Box2D only keeps contacts where one side is dynamic.
  if (ba->GetType() != b2_dynamicBody && bb->GetType() != b2_dynamicBody) return false;
  if (JointKeepsApart(ba, bb) || !pw_.ShouldCollide(a->fixture_, b->fixture_)) return false;
  return b2TestOverlap(a->fixture_->GetShape(), 0, b->fixture_->GetShape(), 0, ba->GetTransform(), bb->GetTransform());
}

void ContactEvents::SettleOverlaps() {
  std::erase_if(overlaps_, [this](const Overlap& o) {
    // A counted contact is enough while both fixtures exist; otherwise the shapes decide. The pair
    // leaves overlaps_ as its exit is queued, so it gets no further stays unless it begins again.
    if ((o.touching > 0 && BothInPlay(o.pair)) || StillOverlapping(o.pair)) return false;
    exits_.push_back(o.pair);
    return true;
  });
}

void ContactEvents::Send(Handle to, Handle other, Hook hook, uint32_t hookBit, bool otherMayBeGone) {
  auto* target = pw_.Resolve<GameObject>(to);
  auto* x = pw_.Resolve<GameObject>(other);
  if (!target || !target->activeInHierarchy() || target->destroyPending()) return;
  // Begins and stays need both objects. An exit still goes out when the other one is gone, and the
  // hook then receives null.
  if (!x && !otherMayBeGone) return;
  // Most objects with colliders have nobody listening (an arrow's shaft sensing
  // a body part): nothing to copy or call then.
  size_t listeners = 0;
  for (const auto& c : target->components()) listeners += c->Overrides(hookBit);
  if (listeners == 0) return;
  // Careful: a callback may add or remove components of this very object.
  std::vector<Handle> receivers;
  receivers.reserve(listeners);
  for (const auto& c : target->components())
    if (c->Overrides(hookBit)) receivers.push_back(c->handle());
  // An earlier callback may have destroyed or disabled a later receiver, or deactivated the
  // object, so each handle is resolved and checked just before its call.
  for (Handle h : receivers) {
    auto* c = pw_.Resolve<Component>(h);
    if (c && c->enabled && !c->destroyPending() && target->activeInHierarchy()) (c->*hook)(x);
  }
}

void ContactEvents::Dispatch() {
  // Callbacks may cause new reports (a collider disabled in one): those wait for the next step.
  std::vector<Pair> begins, exits, stays;
  // Swapping leaves the members empty for new reports. overlaps_ is copied instead, since its
  // pairs must last into later steps.
  begins.swap(begins_);
  exits.swap(exits_);
  stays.reserve(overlaps_.size());
  for (const Overlap& o : overlaps_) stays.push_back(o.pair);
  for (const Pair& p : begins) {
    Send(p.objA, p.objB, &Component::OnCollisionBegin, HookBit::kCollisionBegin, false);
    Send(p.objB, p.objA, &Component::OnCollisionBegin, HookBit::kCollisionBegin, false);
  }
  for (const Pair& p : stays) {
    Send(p.objA, p.objB, &Component::OnTriggerStay, HookBit::kTriggerStay, false);
    Send(p.objB, p.objA, &Component::OnTriggerStay, HookBit::kTriggerStay, false);
  }
  for (const Pair& p : exits) {
    Send(p.objA, p.objB, &Component::OnTriggerExit, HookBit::kTriggerExit, true);
    Send(p.objB, p.objA, &Component::OnTriggerExit, HookBit::kTriggerExit, true);
  }
}

}  // namespace eng
