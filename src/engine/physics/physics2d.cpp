#include <array>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace eng::Physics2D {
namespace {
constexpr int kLayers = 32;

std::array<uint32_t, kLayers> AllLayers() {
  std::array<uint32_t, kLayers> m;
  m.fill(0xFFFFFFFFu);
  return m;
}

std::array<uint32_t, kLayers> gMatrix = AllLayers();  // bit b of row a: layers a and b collide
uint32_t gVersion = 1;
Vec2 gGravity{0, -9.81f};

bool ValidLayer(int layer) { return layer >= 0 && layer < kLayers; }

PhysicsWorld* CurrentPhysics() {
  World* w = World::CurrentOrNull();
  return w ? w->GetModule<PhysicsWorld>() : nullptr;
}

// A matrix change takes effect before the next step of the current world;
// other worlds notice the version at their next step.
void MatrixChanged() {
  ++gVersion;
  if (PhysicsWorld* pw = CurrentPhysics()) pw->RefilterAll();
}
}  // namespace

void SetLayerCollision(int layerA, int layerB, bool collide) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    Log("SetLayerCollision: layers run from 0 to 31; ignored " + std::to_string(layerA) + ", " +
        std::to_string(layerB) + ".");
    return;
  }
  uint32_t a = 1u << layerA, b = 1u << layerB;
  if (collide) {
    gMatrix[layerA] |= b;
    gMatrix[layerB] |= a;
  } else {
    gMatrix[layerA] &= ~b;
    gMatrix[layerB] &= ~a;
  }
  MatrixChanged();
}

bool LayersCollide(int layerA, int layerB) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return (gMatrix[layerA] >> layerB) & 1u;
}

void ResetLayerCollisions() {
  gMatrix = AllLayers();
  MatrixChanged();
}

uint32_t MatrixVersion() { return gVersion; }

Vec2 gravity() { return gGravity; }

void SetGravity(Vec2 g) {
  if (std::isnan(g.x) || std::isnan(g.y)) return;
  gGravity = g;
  if (PhysicsWorld* pw = CurrentPhysics()) pw->box2d().SetGravity(b2Vec2(g.x, g.y));
}

void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
  if (!a || !b || a == b || !a->gameObject() || !b->gameObject()) return;
  PhysicsWorld::Of(*a).SetIgnored(a, b, ignore);
}

}  // namespace eng::Physics2D
