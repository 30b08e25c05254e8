// The world calls only the hooks a component's class overrides. The list is found
// at compile time; a wrong answer would silently stop a behaviour, so every way a
// hook can be overridden must count: directly, in a base between, privately, or
// in a class that does not use Behaviour<> at all.
#include <gtest/gtest.h>

#include <memory>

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
