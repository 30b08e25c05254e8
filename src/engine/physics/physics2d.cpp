/*
 * Reads and changes the gravity and layer matrix of the current world, or of a per-thread fallback
 * before a world exists. A matrix change raises the version and, if the world has a physics
 * module, refilters its fixtures. Gravity is stored and also passed on to a live Box2D world.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace eng::Physics2D {
namespace {
using Settings = WorldSettings;
thread_local Settings tLoose;  // before any world exists on this thread
Settings& Current() { return PerWorld(tLoose); }

bool ValidLayer(int layer) { return layer >= 0 && layer < WorldSettings::kLayers; }

PhysicsWorld* CurrentPhysics() {
  World* w = World::CurrentOrNull();
  return w ? w->GetModule<PhysicsWorld>() : nullptr;
}

// A matrix change takes effect before the next step.
void MatrixChanged(Settings& s) {
  ++s.version;
  if (PhysicsWorld* pw = CurrentPhysics()) pw->RefilterAll();
}
}  // namespace

void SetLayerCollision(int layerA, int layerB, bool collide) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    Log("SetLayerCollision: layers run from 0 to 31; ignored " + std::to_string(layerA) + ", " +
        std::to_string(layerB) + ".");
    return;
  }
  Settings& s = Current();
  // Both rows are written so the matrix stays symmetric: for layers 3 and 5, row 3 changes bit 5
  // (value 32) and row 5 changes bit 3 (value 8).
  uint32_t a = 1u << layerA, b = 1u << layerB;
  if (collide) {
    s.matrix[layerA] |= b;
    s.matrix[layerB] |= a;
  } else {
    s.matrix[layerA] &= ~b;
    s.matrix[layerB] &= ~a;
  }
  MatrixChanged(s);
}

bool LayersCollide(int layerA, int layerB) { return Current().Collide(layerA, layerB); }

bool WorldSettings::Collide(int layerA, int layerB) const {
  // Checked before the shift, which is undefined for a negative count or one of 32 and more.
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return (matrix[layerA] >> layerB) & 1u;
}

WorldSettings& SettingsOf(World& world) { return PerWorld(world, tLoose); }

void ResetLayerCollisions() {
  Settings& s = Current();
  s.matrix = Settings{}.matrix;
  MatrixChanged(s);
}

uint32_t MatrixVersion() { return Current().version; }

Vec2 gravity() { return Current().gravity; }

void SetGravity(Vec2 g) {
  if (!IsFinite(g)) return;
  Current().gravity = g;
  if (PhysicsWorld* pw = CurrentPhysics()) pw->box2d().SetGravity(b2Vec2(g.x, g.y));
}

void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
  // Of finds the physics world through the collider's object, so an unattached collider is turned
  // away first.
  if (!a || !b || a == b || !a->gameObject() || !b->gameObject()) return;
  PhysicsWorld::Of(*a).SetIgnored(a, b, ignore);
}

}  // namespace eng::Physics2D
