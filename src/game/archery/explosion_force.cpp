/*
 * Adds a single force to its own object's body at start, or none when tran or the body is absent.
 */
#include "game/archery/explosion_force.h"

#include "engine/physics/physics.h"

namespace game {

void ExplosionForce::OnStart() {
  auto* t = tran.get();
  auto* rb = gameObject()->GetComponent<eng::Rigidbody2D>();
  if (t && rb) rb->AddForce(t->right() * kForce);
}

}  // namespace game
