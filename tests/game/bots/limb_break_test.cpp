/*
 * Tests how limbs weaken with health and what happens when one is torn off. Each frame a limb sets
 * its joint's break force to the recorded start force times the health ratio, held between the
 * limb's own floor and 9999. When a joint that existed is gone, the limb bleeds, plays its sound
 * and sets hp to 0, and the bot's vitals turn that into a death on a later frame. Most tests
 * destroy the joint by hand to get a tear at a known moment; the last one lets the physics do it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "bot_fixture.h"
#include "engine/storage/settings.h"
#include "game/archery/body_hit_color.h"

using namespace bots_fixture;
using eng::GameObject;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

using BotScene = OneBot;

// Looks the script up by its base type, so one helper serves the different limb classes.
game::LimbBreak* LimbOf(GameObject* bot, const std::string& part) {
  return Part(bot, part)->GetComponent<game::LimbBreak>();
}

}  // namespace

TEST(LimbBreak, ClampTable) {
  struct Row {
    float start, ratio, floor, expected;
  };
  const Row rows[] = {
      {1000, 1, 300, 1000},     {1000, 0.5f, 300, 500}, {1000, 0.2f, 300, 300},    // half, below the floor
      {1000, 0.5f, 400, 500},   {700, 0.5f, 400, 400},  {1000, 0, 300, 300},       // zero health: floor
      {1000, -0.3f, 250, 250},  {20000, 1, 300, 9999},  {20000, 0.6f, 300, 9999},  // ceiling
      {20000, 0.4f, 300, 8000}, {kInf, 0, 300, 300},    {kInf, 1, 300, 9999},      // unset start force
  };
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(game::LimbBreak::ClampedBreakForce(r.start, r.ratio, r.floor), r.expected)
        << r.start << " x " << r.ratio << " floor " << r.floor;
}

// At hp 2 the product is 200, below every floor in the table, so each joint shows its own. The
// sequence ends at full health again: a force derived from the previous frame's value would stay
// low instead of returning to 1000.
TEST(LimbBreak, EachMemberUsesItsFloor) {
  eng::Settings::UseMemoryOnly();
  BotScene s;
  struct Row {
    const char* part;
    float floor;
  };
  const Row rows[] = {
      {"torso (0)", 300}, {"handRight (0)", 300}, {"torso (2)", 300}, {"legLeft (0)", 250}, {"legRight (0)", 400}};
  for (auto [hp, ratio] : {std::pair{10.f, 1.f}, std::pair{5.f, 0.5f}, std::pair{2.f, 0.2f}, std::pair{0.f, 0.f},
                           std::pair{-4.f, -0.4f}, std::pair{10.f, 1.f}}) {
    s.stats->hp = hp;
    s.stats->deadBool = true;  // keep the vitals from acting on hp <= 0
    s.Frames(1);
    for (const Row& r : rows) {
      auto* limb = LimbOf(s.bot, r.part);
      ASSERT_NE(limb, nullptr) << r.part;
      EXPECT_FLOAT_EQ(limb->BreakForceFloor(), r.floor) << r.part;
      // Computed afresh from the start value: follows the health ratio up and down.
      EXPECT_FLOAT_EQ(HingeOf(s.bot, r.part)->breakForce(), std::max(1000 * ratio, r.floor))
          << r.part << " at hp " << hp;
    }
  }
}

// The limit applies to the product and not to the recorded start force. With 15000 at 6 of 10 hit
// points the joint gets 9000; had the start been cut to 9999 first, it would get about 5999.
TEST(LimbBreak, StartForceAbove9999IsHeld) {
  eng::Settings::UseMemoryOnly();
  BotValues v = QuietBot();
  v.jointBreakForce = 15000;
  BotScene s(v);
  EXPECT_FLOAT_EQ(HingeOf(s.bot, "torso (0)")->breakForce(), 9999);
  s.stats->hp = 7;  // 10500
  s.Frames(1);
  EXPECT_FLOAT_EQ(HingeOf(s.bot, "torso (0)")->breakForce(), 9999);
  s.stats->hp = 6;  // 9000
  s.Frames(1);
  EXPECT_FLOAT_EQ(HingeOf(s.bot, "torso (0)")->breakForce(), 9000);
}

// A start value of 0 or less makes the health ratio 0, so the forces land on their floors and the
// leg mass on 2. A plain division would give NaN here, and a NaN fails these comparisons.
TEST(LimbBreak, ZeroOrNegativeHpStartGivesFloorsNotNaN) {
  for (float hpStart : {0.f, -3.f}) {
    eng::Settings::UseMemoryOnly();
    BotValues v = QuietBot();
    v.hp = hpStart;
    BotScene s(v);  // hpStart captured as 0 or below; the bot dies at once
    s.Frames(2);
    EXPECT_FLOAT_EQ(HingeOf(s.bot, "torso (0)")->breakForce(), 300) << hpStart;
    EXPECT_FLOAT_EQ(HingeOf(s.bot, "legLeft (0)")->breakForce(), 250) << hpStart;
    EXPECT_FLOAT_EQ(Part(s.bot, "legLeft (1)")->GetComponent<eng::Rigidbody2D>()->mass(), 2) << hpStart;
  }
}

// The tear and the death are separate steps: after two frames hp is 0, and one more frame lets the
// vitals see it. The limb and the bot have their own audio sources, so each sound is counted by
// itself. The torn part stays a child of the bot.
TEST(LimbBreak, TearKillsAHealthyBotOnce) {
  eng::Settings::UseMemoryOnly();
  BotScene s;
  GameObject* thigh = Part(s.bot, "legRight (0)");
  auto* limb = LimbOf(s.bot, "legRight (0)");
  s.w.Destroy(HingeOf(s.bot, "legRight (0)"));  // what the physics does to a joint pulled past its force
  s.Frames(2);
  EXPECT_TRUE(limb->closeBool);
  EXPECT_TRUE(limb->bloodParObj->activeSelf());
  EXPECT_EQ(limb->audioSource->playCount(), 1);
  EXPECT_EQ(thigh->GetComponents<game::BodyHitColor>().size(), 1u);
  EXPECT_EQ(thigh->parent(), s.bot);
  EXPECT_FLOAT_EQ(s.stats->hp, 0);
  s.Frames(1);
  EXPECT_TRUE(s.stats->deadBool);
  EXPECT_EQ(s.manager->score, 1);
  EXPECT_EQ(s.stats->audioSource->playCount(), 1);  // death sound

  // Refilling hp exposes a tear that is handled again, since that would set it back to 0.
  // closeBool is the flag that marks the tear as done.
  s.stats->hp = 3;  // later frames do nothing more
  s.Frames(10);
  EXPECT_FLOAT_EQ(s.stats->hp, 3);
  EXPECT_EQ(limb->audioSource->playCount(), 1);
  EXPECT_EQ(thigh->GetComponents<game::BodyHitColor>().size(), 1u);
}

// A tear assigns 0 to hp instead of lowering it, so -4 rises to 0. The bot is already dead, so
// blood and sound still come but the score does not move again.
TEST(LimbBreak, TearAfterDeathBleedsAndSetsNegativeHpBackToZero) {
  eng::Settings::UseMemoryOnly();
  BotScene s;
  s.stats->hp = -4;
  s.Frames(1);
  ASSERT_TRUE(s.stats->deadBool);
  auto* limb = LimbOf(s.bot, "torso (2)");
  s.w.Destroy(HingeOf(s.bot, "torso (2)"));
  s.Frames(2);
  EXPECT_FLOAT_EQ(s.stats->hp, 0);
  EXPECT_TRUE(limb->bloodParObj->activeSelf());
  EXPECT_EQ(limb->audioSource->playCount(), 1);
  EXPECT_EQ(Part(s.bot, "torso (2)")->GetComponents<game::BodyHitColor>().size(), 1u);
  EXPECT_EQ(s.manager->score, 1);  // no second death
}

// A missing joint counts as a tear only if the limb had one before. Here the part is built without
// any, and five frames must leave hp, blood and sound untouched.
TEST(LimbBreak, PartWithoutAJointNeverTears) {
  eng::Settings::UseMemoryOnly();
  eng::World w;
  GameObject* root = w.CreateObject("bot");
  auto* stats = root->AddComponent<game::BotStats>();
  stats->hp = 10;
  stats->deadBool = true;  // no "total" here: keep the vitals quiet
  GameObject* part = w.CreateObject("torso (0)", root);
  auto* limb = AddLimb<game::Torso0>(part, stats);
  for (int i = 0; i < 5; ++i) w.Frame(kFrame);
  EXPECT_FLOAT_EQ(stats->hp, 10);
  EXPECT_FALSE(limb->bloodParObj->activeSelf());
  EXPECT_EQ(limb->audioSource->playCount(), 0);
}

// With hp still at 1, the only way to die here is through the torn joint, so the death proves the
// whole chain from physics to score.
TEST(LimbBreak, PhysicsTearOfAWeakenedThighKillsTheBot) {
  eng::Settings::UseMemoryOnly();
  BotScene s;
  s.Frames(2);
  // An anchor body holds the thigh; a sharp blow pulls harder than the floor.
  GameObject* thigh = Part(s.bot, "legLeft (0)");
  auto* hinge = HingeOf(s.bot, "legLeft (0)");
  // Makes sure the joint outlived the first frames, or the blow would prove nothing.
  ASSERT_NE(hinge, nullptr);
  s.stats->hp = 1;  // ratio 0.1: force 100, held at the floor 250
  s.Frames(1);
  EXPECT_FLOAT_EQ(hinge->breakForce(), 250);
  thigh->GetComponent<eng::Rigidbody2D>()->AddImpulse({400, 0});
  s.Frames(3);
  // Looked up afresh, because the pointer taken earlier may no longer be used once the joint has
  // broken.
  EXPECT_EQ(HingeOf(s.bot, "legLeft (0)"), nullptr);
  s.Frames(3);
  EXPECT_TRUE(s.stats->deadBool);
  EXPECT_EQ(s.manager->score, 1);
}
