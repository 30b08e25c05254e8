/*
 * On start, walks the object and its descendants with an explicit stack and has Physics2D ignore
 * collisions between each collider found and each entry of others that resolves.
 */
#include "engine/physics/collision_ignore.h"

namespace eng {

void CollisionIgnore::OnStart() {
  std::vector<GameObject*> stack{gameObject()};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (Collider2D* own : o->GetComponents<Collider2D>())
      for (const Ref<Collider2D>& other : others)
        if (Collider2D* c = other.get()) Physics2D::IgnoreCollision(own, c);
    for (GameObject* child : o->children()) stack.push_back(child);
  }
}

}  // namespace eng
