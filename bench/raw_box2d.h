#pragma once
// Builds a plain Box2D world holding the same bodies, shapes and joints as a world
// the engine made, so a benchmark can step both and report the engine's overhead
// as a ratio. The copy has no contact listener, filter callbacks or user data:
// it is what the physics costs with no engine around it.
//
// The engine keeps an object's layer in a fixture's category bits and decides
// pairs in its own filter; a plain Box2D game would put the same table into
// category and mask bits. The copy does that, so both worlds make the same
// contacts, and it takes over the world's sleep and solver switches for the same
// reason (the engine turns sleeping off).
#include <functional>
#include <memory>

#include <box2d/box2d.h>

#include "engine/physics/physics_world.h"

namespace bench {

// Whether objects on two layers collide (the engine's layer matrix). Layers must
// lie in 0..15, the bits Box2D's filter has.
using LayersCollideFn = std::function<bool(int layerA, int layerB)>;

std::unique_ptr<b2World> CopyWorld(b2World& source, const LayersCollideFn& layersCollide);

// Steps a raw world the way the engine does: the same fixed step and the engine's
// own solver iterations, so a change of either reaches both sides of the ratio.
inline void StepRaw(b2World& w, float dt) {
  w.Step(dt, eng::PhysicsWorld::kVelocityIterations, eng::PhysicsWorld::kPositionIterations);
}

}  // namespace bench
