// Delayed calls and scene loads at the edges of an object's life: a call whose
// object went earlier in the same frame, cancelling by name per component, and
// KeepOnLoad asked of a child.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.f / 60;

// Runs `action` in its OnFrame, once.
class Doer : public Behaviour<Doer> {
 public:
  std::function<void()> action;
  void OnFrame() override {
    if (action) std::exchange(action, nullptr)();
  }
};

class Idle : public Behaviour<Idle> {};

TEST(Lifetime, DelayedCallOfAnObjectDestroyedEarlierInTheFrameNeverRuns) {
  World w;
  Doer* killer = w.CreateObject("killer")->AddComponent<Doer>();
  GameObject* victim = w.CreateObject("victim");
  Idle* child = w.CreateObject("victim.child", victim)->AddComponent<Idle>();
  Idle* own = victim->AddComponent<Idle>();
  w.Frame(kFrame);  // everything started
  int runs = 0;
  own->Invoke("Due", 0, [&] { runs += 1; });     // due in this coming frame
  child->Invoke("Due", 0, [&] { runs += 10; });  // a component further down the tree
  killer->action = [&] { Destroy(victim); };     // behaviours run before delayed calls
  w.Frame(kFrame);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(w.PendingInvokes(), 0u);
  for (int i = 0; i < 5; ++i) w.Frame(kFrame);
  EXPECT_EQ(runs, 0);
}

TEST(Lifetime, CancelInvokeCancelsOnlyTheCallersCallsOfThatName) {
  World w;
  GameObject* o = w.CreateObject("o");
  Idle* a = o->AddComponent<Idle>();
  Idle* b = o->AddComponent<Idle>();  // same object, same class, other component
  Idle* c = w.CreateObject("other")->AddComponent<Idle>();
  std::vector<std::string> calls;
  a->Invoke("Shoot", 0.1f, [&] { calls.push_back("a.Shoot"); });
  a->Invoke("Shoot", 0.2f, [&] { calls.push_back("a.Shoot2"); });
  a->Invoke("Reload", 0.1f, [&] { calls.push_back("a.Reload"); });
  b->Invoke("Shoot", 0.1f, [&] { calls.push_back("b.Shoot"); });
  c->Invoke("Shoot", 0.1f, [&] { calls.push_back("c.Shoot"); });
  a->CancelInvoke("Shoot");
  EXPECT_FALSE(a->IsInvoking("Shoot"));
  EXPECT_TRUE(a->IsInvoking("Reload"));
  EXPECT_TRUE(b->IsInvoking("Shoot"));
  EXPECT_TRUE(c->IsInvoking("Shoot"));
  for (int i = 0; i < 30; ++i) w.Frame(kFrame);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Reload", "b.Shoot", "c.Shoot"}));
}

TEST(Lifetime, KeepOnLoadOfAChildKeepsItsWholeRootTree) {
  World w;
  w.RegisterScene("Duel", [](World& world) {
    GameObject* root = world.CreateObject("root");
    GameObject* mid = world.CreateObject("mid", root);
    GameObject* leaf = world.CreateObject("leaf", mid);
    world.CreateObject("sibling", root);
    world.CreateObject("scenery");
    leaf->AddComponent<Idle>();
  });
  w.LoadSceneNow("Duel");
  GameObject* leaf = w.Find("leaf");
  ASSERT_NE(leaf, nullptr);
  Ref<GameObject> root = w.Find("root"), mid = w.Find("mid"), sibling = w.Find("sibling");
  Ref<Idle> behaviour = leaf->GetComponent<Idle>();
  w.KeepOnLoad(leaf);
  EXPECT_TRUE(root->keepOnLoad());

  w.LoadScene("Duel");
  w.Frame(kFrame);
  ASSERT_TRUE(root && mid && sibling && behaviour) << "the kept tree lost a part";
  EXPECT_EQ(mid->parent(), root.get());
  EXPECT_EQ(leaf->parent(), mid.get());
  int roots = 0, sceneries = 0;
  for (GameObject* o : w.Objects()) {
    roots += o->name == "root";
    sceneries += o->name == "scenery";
  }
  EXPECT_EQ(roots, 2) << "the kept one and the new scene's own";
  EXPECT_EQ(sceneries, 1) << "the old scenery went";
}

}  // namespace
