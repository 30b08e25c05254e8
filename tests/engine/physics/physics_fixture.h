#pragma once
// Small fixture scenes for the physics tests: a world driven by real frames,
// builders for bodies and blocks, and a behaviour that writes down its callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

namespace physics_test {

using namespace eng;

constexpr float kFrame = 1.f / 60.f;

// Writes down every contact callback with the other object's name and the step.
class ContactLog : public Behaviour<ContactLog> {
 public:
  struct Entry {
    std::string other;  // "<gone>" when the other object was destroyed
    uint64_t step;
  };
  std::vector<Entry> begins, stays, exits;

  void OnCollisionBegin(GameObject* o) override { begins.push_back(Make(o)); }
  void OnTriggerStay(GameObject* o) override { stays.push_back(Make(o)); }
  void OnTriggerExit(GameObject* o) override { exits.push_back(Make(o)); }

 private:
  Entry Make(GameObject* o) const { return {o ? o->name : "<gone>", gameObject()->world().time().physicsSteps}; }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Physics2D::ResetLayerCollisions();
    Physics2D::SetGravity({0, -9.81f});
  }

  void Run(float seconds) {
    int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) world.Frame(kFrame);
  }

  // A rigid body with a box collider on a new object.
  GameObject* Box(const std::string& name, Vec2 pos, Vec2 size, BodyType type = BodyType::Dynamic, float mass = 1,
                  GameObject* parent = nullptr) {
    GameObject* o = world.CreateObject(name, parent);
    o->SetPosition(pos);
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->SetBodyType(type);
    rb->SetMass(mass);
    o->AddComponent<BoxCollider2D>()->SetSize(size);
    return o;
  }

  // A box collider with no body above it: static scenery that follows its object.
  GameObject* Block(const std::string& name, Vec2 pos, Vec2 size) {
    GameObject* o = world.CreateObject(name);
    o->SetPosition(pos);
    o->AddComponent<BoxCollider2D>()->SetSize(size);
    return o;
  }

  PhysicsWorld& physics() { return world.GetOrCreateModule<PhysicsWorld>(world); }
  uint64_t steps() const { return world.time().physicsSteps; }

  World world;
};

inline Rigidbody2D* Body(GameObject* o) { return o->GetComponent<Rigidbody2D>(); }

}  // namespace physics_test
