// The world calls only the hooks a component's class overrides. The list is found
// at compile time; a wrong answer would silently stop a behaviour, so every way a
// hook can be overridden must count: directly, in a base between, privately, or
// in a class that does not use Behaviour<> at all.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.f / 60;

struct Calls {
  int frames = 0, steps = 0, gui = 0;
};

class FrameOnly : public Behaviour<FrameOnly> {
 public:
  Calls* calls = nullptr;
  void OnFrame() override { ++calls->frames; }
};

// The override sits in a base between the class and Component.
class StepBase : public Component {
 public:
  Calls* calls = nullptr;
  void OnPhysicsStep() override { ++calls->steps; }
};
class StepViaBase : public Behaviour<StepViaBase, StepBase> {};

// Overridden where Behaviour<> cannot name it.
class PrivateFrame : public Behaviour<PrivateFrame> {
 public:
  Calls* calls = nullptr;

 private:
  void OnFrame() override { ++calls->frames; }
};

// Not made through Behaviour<>: nothing is known, so everything is called.
class HandMade : public Component {
 public:
  Calls* calls = nullptr;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<HandMade>(*this); }
  void OnFrame() override { ++calls->frames; }
  void OnPhysicsStep() override { ++calls->steps; }
};

class Quiet : public Behaviour<Quiet> {};

struct MaskCase {
  const char* name;
  uint32_t mask;
  uint32_t expected;
};

TEST(Hooks, MaskListsExactlyTheOverriddenHooks) {
  const MaskCase cases[] = {
      {"FrameOnly", FrameOnly().OverriddenHooks(), HookBit::kFrame},
      {"StepViaBase", StepViaBase().OverriddenHooks(), HookBit::kPhysicsStep},
      {"Quiet", Quiet().OverriddenHooks(), 0u},
      {"HandMade", HandMade().OverriddenHooks(), HookBit::kAll},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(c.mask, c.expected) << c.name;
  // A private override cannot be told apart from here: it must count as present.
  EXPECT_TRUE(PrivateFrame().OverriddenHooks() & HookBit::kFrame);
}

TEST(Hooks, EveryOverrideIsCalledAndClonesKeepTheirHooks) {
  World w;
  Calls frameOnly, viaBase, priv, hand;
  GameObject* o = w.CreateObject("o");
  o->AddComponent<FrameOnly>()->calls = &frameOnly;
  o->AddComponent<StepViaBase>()->calls = &viaBase;
  o->AddComponent<PrivateFrame>()->calls = &priv;
  o->AddComponent<HandMade>()->calls = &hand;
  o->AddComponent<Quiet>();
  GameObject* copy = w.Instantiate(o, {1, 0, 0}, 0);
  ASSERT_NE(copy, nullptr);
  for (int i = 0; i < 6; ++i) w.Frame(kFrame);  // 0.1 s: 5 physics steps
  const int steps = static_cast<int>(w.time().physicsSteps);
  ASSERT_GT(steps, 0);
  // Each count doubles: the original and its clone.
  EXPECT_EQ(frameOnly.frames, 12);
  EXPECT_EQ(viaBase.steps, 2 * steps);
  EXPECT_EQ(priv.frames, 12);
  EXPECT_EQ(hand.frames, 12);
  EXPECT_EQ(hand.steps, 2 * steps);
  EXPECT_EQ(copy->GetComponent<FrameOnly>()->Overrides(HookBit::kFrame), true);
  EXPECT_EQ(copy->GetComponent<Quiet>()->Overrides(HookBit::kFrame), false);
}

}  // namespace

namespace {

// The frame walk skips what was gone or inactive when its list was made; a hook
// that changes the tree in the middle of the walk must still be seen by the rest
// of the same walk, and a change between frames by the next one.
class Actor : public Behaviour<Actor> {
 public:
  std::string label;
  std::vector<std::string>* journal = nullptr;
  std::function<void()> act;  // run in this object's frame hook, once
  void OnFrame() override {
    journal->push_back(label);
    if (act) std::exchange(act, nullptr)();
  }
};

TEST(Hooks, AFrameWalkFollowsChangesMadeDuringItAndBetweenFrames) {
  struct Case {
    const char* name;
    // first's hook (run before p, q, r), and a change made between the two frames
    std::function<void(GameObject*q, Actor*qa, World&w)> during, between;
    std::vector<std::string> second;  // the second frame's calls
  };
  auto none = [](GameObject*, Actor*, World&) {};
  const std::vector<Case> cases = {
      {"nothing", none, none, {"first", "p", "q", "r"}},
      {"first activates q", [](GameObject* q, Actor*, World&) { q->SetActive(true); }, none, {"first", "p", "q", "r"}},
      {"first deactivates q", [](GameObject* q, Actor*, World&) { q->SetActive(false); }, none, {"first", "p", "r"}},
      {"first destroys q", [](GameObject* q, Actor*, World& w) { w.Destroy(q); }, none, {"first", "p", "r"}},
      {"first enables q's hook",
       [](GameObject*, Actor* qa, World&) { qa->enabled = true; },
       none,
       {"first", "p", "q", "r"}},
      {"first makes an object (q still off)",
       [](GameObject*, Actor*, World& w) { w.CreateObject("new"); },
       none,
       {"first", "p", "r"}},
      {"q activated between frames",
       none,
       [](GameObject* q, Actor*, World&) { q->SetActive(true); },
       {"first", "p", "q", "r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    std::vector<std::string> journal;
    auto actor = [&](const char* label) {
      auto* a = w.CreateObject(label)->AddComponent<Actor>();
      a->label = label;
      a->journal = &journal;
      return a;
    };
    Actor* first = actor("first");
    actor("p");
    Actor* qa = actor("q");
    actor("r");
    GameObject* q = qa->gameObject();
    const std::string name = c.name;
    if (name == "q activated between frames") q->SetActive(false);  // never started, not in the walk's first list
    w.Frame(kFrame);                                                // everyone else starts
    // q is off for the cases that turn it on, on for those that turn it off.
    if (name == "first activates q" || name == "first makes an object (q still off)") q->SetActive(false);
    if (name == "first enables q's hook") qa->enabled = false;
    w.Frame(kFrame);  // the walk's list is made with q as it is now
    journal.clear();
    first->act = [&] { c.during(q, qa, w); };
    c.between(q, qa, w);
    w.Frame(kFrame);
    EXPECT_EQ(journal, c.second);
  }
}

}  // namespace
