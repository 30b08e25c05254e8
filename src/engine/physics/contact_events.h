#pragma once
// Records what Box2D reports during a step and hands it to behaviours after it.
// Nothing here calls game code from inside a Box2D callback.
#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/handle.h"

namespace eng {

class PhysicsWorld;
class Collider2D;
class Component;
class GameObject;

class ContactEvents : public b2ContactListener {
 public:
  explicit ContactEvents(PhysicsWorld& pw) : pw_(pw) {}

  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;

  // Overlaps whose Box2D contacts are gone are kept while the shapes still
  // overlap (a body type change remakes contacts a step later); the others exit.
  void SettleOverlaps();
  void Dispatch();  // collision begins, trigger stays, trigger exits

  size_t overlapCount() const { return overlaps_.size(); }

 private:
  struct Pair {
    Handle colA, colB;  // colliders
    Handle objA, objB;  // their objects, kept for the exit of a destroyed one
  };
  struct Overlap {
    Pair pair;
    int touching = 0;  // Box2D contacts currently reporting it
  };
  bool MakePair(b2Contact* contact, Pair* out) const;
  Overlap* FindOverlap(const Pair& p);
  bool BothInPlay(const Pair& p) const;
  bool StillOverlapping(const Pair& p) const;
  using Hook = void (Component::*)(GameObject*);
  void Send(Handle to, Handle other, Hook hook, uint32_t hookBit, bool otherMayBeGone);

  PhysicsWorld& pw_;
  std::vector<Pair> begins_;       // solid contacts that began during the step
  std::vector<Overlap> overlaps_;  // trigger pairs overlapping now, in order of arrival
  std::vector<Pair> exits_;        // trigger pairs that stopped overlapping
};

}  // namespace eng
