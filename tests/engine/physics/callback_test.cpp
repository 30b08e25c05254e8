// Game code changing the world from inside contact callbacks: every change Box2D
// would refuse during a step must be safe, since callbacks run after it.
#include <functional>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using Action = std::function<void(World&, GameObject* self, GameObject* other)>;

enum class Hook { CollisionBegin, TriggerStay, TriggerExit };

// Runs its action the first time its hook is called.
class OnceInCallback : public Behaviour<OnceInCallback> {
 public:
  Hook hook = Hook::CollisionBegin;
  Action action;
  int calls = 0;
  bool* fired = nullptr;  // outlives this behaviour, which the action may destroy
  void OnCollisionBegin(GameObject* o) override { Fire(Hook::CollisionBegin, o); }
  void OnTriggerStay(GameObject* o) override { Fire(Hook::TriggerStay, o); }
  void OnTriggerExit(GameObject* o) override { Fire(Hook::TriggerExit, o); }

 private:
  void Fire(Hook h, GameObject* o) {
    if (h != hook || calls++ > 0 || !action) return;
    if (fired) *fired = true;
    action(gameObject()->world(), gameObject(), o);
  }
};

class Spare : public Module {};
class Later : public Module {
 public:
  int steps = 0;
  void PhysicsStep(float) override { ++steps; }
};

struct ActionCase {
  const char* name;
  Action action;
};

const ActionCase kActions[] = {
    {"DestroySelf", [](World& w, GameObject* self, GameObject*) { w.Destroy(self); }},
    {"DestroyOther", [](World& w, GameObject*, GameObject* o) { w.Destroy(o); }},
    {"SelfStaticThenDynamic",
     [](World&, GameObject* self, GameObject*) {
       Body(self)->SetBodyType(BodyType::Static);
       Body(self)->SetBodyType(BodyType::Dynamic);
     }},
    {"SelfKinematic", [](World&, GameObject* self, GameObject*) { Body(self)->SetBodyType(BodyType::Kinematic); }},
    {"OtherStatic",
     [](World&, GameObject*, GameObject* o) {
       if (auto* rb = o ? o->GetComponentInParent<Rigidbody2D>() : nullptr) rb->SetBodyType(BodyType::Static);
     }},
    {"DeactivateSelf", [](World&, GameObject* self, GameObject*) { self->SetActive(false); }},
    {"DisableAndRetrigger",
     [](World&, GameObject* self, GameObject*) {
       for (auto* c : self->GetComponents<BoxCollider2D>()) c->SetTrigger(!c->isTrigger());
       self->GetComponent<BoxCollider2D>()->SetEnabled(false);
     }},
    {"NewBodiesAndClone",
     [](World& w, GameObject* self, GameObject*) {
       GameObject* o = w.CreateObject("spawned");
       o->SetPosition(self->position().xy() + Vec2{0, 2});
       o->AddComponent<Rigidbody2D>();
       o->AddComponent<CircleCollider2D>();
       w.Instantiate(self, self->position() + Vec3{0, 3, 0}, 0);
     }},
    {"StickOnAHinge",  // what an arrow head does when it strikes
     [](World&, GameObject* self, GameObject* o) {
       auto* h = self->AddComponent<HingeJoint2D>();
       h->SetConnectedBody(o ? o->GetComponentInParent<Rigidbody2D>() : nullptr);
       h->SetEnabled(true);
       h->SetBreakForce(0);
     }},
    {"LayerAndMatrix",
     [](World&, GameObject* self, GameObject*) {
       self->SetLayer(3);
       Physics2D::SetLayerCollision(3, 0, false);
     }},
    {"RemovePhysicsComponents",
     [](World& w, GameObject* self, GameObject*) {
       w.Destroy(self->GetComponent<BoxCollider2D>());
       w.Destroy(Body(self));
     }},
    {"NewModule", [](World& w, GameObject*, GameObject*) { w.GetOrCreateModule<Spare>(); }},
};

class FromCallback : public PhysicsTest, public ::testing::WithParamInterface<std::tuple<Hook, int>> {};

// A box falls through a trigger zone onto another box resting on the ground.
TEST_P(FromCallback, ChangesAreSafe) {
  auto [hook, index] = GetParam();
  Block("ground", {0, -0.5f}, {10, 1});
  GameObject* zone = Block("zone", {0, 3}, {3, 0.5f});
  zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
  GameObject* target = Box("target", {0, 0.5f}, {1, 1});
  GameObject* faller = Box("faller", {0, 5}, {0.8f, 0.8f});
  target->AddComponent<HingeJoint2D>()->SetConnectedBody(nullptr);  // a joint that may lose its partner
  auto* once = faller->AddComponent<OnceInCallback>();
  once->hook = hook;
  once->action = kActions[index].action;
  bool fired = false;
  once->fired = &fired;
  uint64_t before = steps();
  Run(3);
  EXPECT_TRUE(fired);
  EXPECT_GT(steps(), before + 100);  // the world kept stepping
  Run(0.5f);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Hook, int>>& info) {
  static const char* const kHooks[] = {"Begin", "Stay", "Exit"};
  return std::string(kHooks[int(std::get<0>(info.param))]) + "_" + kActions[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(All, FromCallback,
                         ::testing::Combine(::testing::Values(Hook::CollisionBegin, Hook::TriggerStay,
                                                              Hook::TriggerExit),
                                            ::testing::Range(0, int(std::size(kActions)))),
                         CaseName);

TEST_F(PhysicsTest, DestroyedInItsOwnCallbackItIsGoneAtTheEndOfTheFrame) {
  Block("ground", {0, -0.5f}, {10, 1});
  GameObject* faller = Box("faller", {0, 2}, {1, 1});
  bool fired = false;
  faller->AddComponent<OnceInCallback>()->action = [&fired](World& w, GameObject* self, GameObject*) {
    fired = true;
    w.Destroy(self);
  };
  Ref<GameObject> link(faller);
  while (!fired) world.Frame(kFrame);
  EXPECT_FALSE(link);
  Run(0.5f);
  EXPECT_EQ(physics().box2d().GetBodyCount(), 2);  // the ground's own body and the world's anchor
}

// The first audio source or sprite may well be made in a collision callback,
// which makes its module while the frame is walking the module list.
TEST_F(PhysicsTest, AModuleMadeInACallbackWhileOthersRunIsSafe) {
  Block("ground", {0, -0.5f}, {10, 1});
  world.GetOrCreateModule<Later>();  // runs after physics in the same loop
  GameObject* faller = Box("faller", {0, 2}, {1, 1});
  bool fired = false;
  faller->AddComponent<OnceInCallback>()->action = [&fired](World& w, GameObject*, GameObject*) {
    fired = true;
    w.GetOrCreateModule<Spare>();
  };
  Run(1);
  ASSERT_TRUE(fired);
  EXPECT_NE(world.GetModule<Spare>(), nullptr);
  EXPECT_EQ(world.GetModule<Later>()->steps, int(steps()));  // none skipped, none doubled
}

TEST_F(PhysicsTest, TypeChangedInACallbackActsAtTheNextStep) {
  Block("ground", {0, -0.5f}, {10, 1});
  GameObject* faller = Box("faller", {0, 2}, {1, 1});
  auto* once = faller->AddComponent<OnceInCallback>();
  once->action = [](World&, GameObject* self, GameObject*) { Body(self)->SetBodyType(BodyType::Kinematic); };
  Body(faller)->SetVelocity({3, 0});
  while (!once->calls) world.Frame(kFrame);
  Vec2 v = Body(faller)->velocity();
  Run(0.5f);
  EXPECT_EQ(Body(faller)->box2d()->GetType(), b2_kinematicBody);
  EXPECT_NEAR(Body(faller)->velocity().x, v.x, 1e-5f);  // kinematic: carries on untouched
  EXPECT_NEAR(faller->position().x, Body(faller)->position().x, 1e-5f);
}

}  // namespace
}  // namespace physics_test
