#include "scenes/layers.h"

#include "engine/physics/physics.h"
#include "game/match/names.h"

namespace scenes {
namespace {

struct Pair {
  int a, b;
  const char* why;
};

// The only pairs that collide. Arrows on a bow (9 player, 10 bots) touch nothing,
// so a drawn or just-loosed arrow never hits its own archer or its helmet; body
// parts (8) never touch each other, so a ragdoll does not fight itself and the
// player's arms can hang over the torso. A stuck arrow's shaft and tail are
// triggers (see arrows.cpp), so only its head, held by the hinge that ignores its
// host, meets the part it sits in.
constexpr Pair kCollides[] = {
    {game::kLayerDefault, game::kLayerDefault, "arrows hit the ground, blocks and stuck arrows"},
    {game::kLayerDefault, game::kLayerBody, "arrows hit figures; figures stand on ground and blocks"},
    {game::kLayerDefault, game::kLayerHelmet, "arrows hit helmets; a dropped helmet lands"},
    {game::kLayerBody, game::kLayerHelmet, "a helmet rests on its head"},
    {game::kLayerHelmet, game::kLayerHelmet, "helmets pile up instead of passing through"},
    {kLayerSpawnCheck, game::kLayerBody, "a figure in the way delays a spawn"},
    {kLayerSpawnCheck, game::kLayerHelmet, "so does a falling helmet"},
};

}  // namespace

void ApplyCollisionMatrix() {
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b) eng::Physics2D::SetLayerCollision(a, b, false);
  for (const Pair& p : kCollides) eng::Physics2D::SetLayerCollision(p.a, p.b, true);
}

}  // namespace scenes
