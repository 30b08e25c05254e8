#pragma once
// Keeps an object's colliders (its own and its descendants') from ever touching
// a list of other colliders, from the object's first frame on. Put on a
// template, every clone carries it: a shooter's arrows and the shooter's body.
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace eng {

class CollisionIgnore : public Behaviour<CollisionIgnore> {
 public:
  std::vector<Ref<Collider2D>> others;  // outside the object: a clone keeps the same ones

  void OnStart() override;
  void Links(LinkVisitor& v) override { v(others); }
};

}  // namespace eng
