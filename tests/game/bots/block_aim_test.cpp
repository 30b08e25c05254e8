/*
 * Checks when a standing block is let go and how a bot's bow shaft is aimed, by stepping small
 * scenes frame by frame. A block starts kinematic and turns dynamic one second after its bot dies
 * or disappears, or at a repeating check once the bot is palsied; leaving its height band removes
 * it. The aim tests place a head and a shaft at known points and follow the angle as it eases
 * toward its target. BlockScene runs its first frame in the constructor, while AimScene leaves
 * that to the test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bot_fixture.h"
#include "engine/storage/settings.h"
#include "game/bots/bot_aim_bow.h"

using namespace bots_fixture;
using eng::GameObject;

namespace {

// One bot on its block, the block linked to the bot's vitals.
struct BlockScene : Duel {
  GameObject* bot;
  game::BotStats* stats;
  GameObject* block;
  game::BlockBot* blockBot;
  BlockScene() : Duel(QuietBot()) {
    bot = MakeBot(w, "bot", {10, 2, 0}, QuietBot());
    stats = Stats(bot);
    block = MakeBlock(w, "block", {10, -6, 22});
    blockBot = block->GetComponent<game::BlockBot>();
    // The link is made before the first frame, because a block without vitals behaves as if its
    // bot were dead.
    blockBot->BotStats = stats;
    Frames(1);
  }
  eng::BodyType Type() const { return block->GetComponent<eng::Rigidbody2D>()->bodyType(); }
  bool StandIsTrigger() const { return block->FindChild("bot_stand")->GetComponent<eng::BoxCollider2D>()->isTrigger(); }
};

}  // namespace

TEST(BlockBot, ReleasedOneSecondAfterDeath) {
  eng::Settings::UseMemoryOnly();
  BlockScene s;
  s.Frames(10);
  EXPECT_EQ(s.Type(), eng::BodyType::Kinematic);
  s.stats->hp = 0;
  s.Frames(1);  // death; the block schedules its release in the same frame
  ASSERT_TRUE(s.stats->deadBool);
  EXPECT_TRUE(s.blockBot->q);
  // The two waits bracket the release at 0.95 s and 1.05 s after death. The whole test stays under
  // 3 s, the shortest check period, so the repeating check cannot be what frees the block.
  s.Seconds(0.95f);
  EXPECT_EQ(s.Type(), eng::BodyType::Kinematic);
  EXPECT_FALSE(s.StandIsTrigger());
  s.Seconds(0.1f);
  EXPECT_EQ(s.Type(), eng::BodyType::Dynamic);
  EXPECT_TRUE(s.StandIsTrigger());
}

TEST(BlockBot, PalsiedBotsBlockFallsAtTheNextCheck) {
  eng::Settings::UseMemoryOnly();
  BlockScene s;
  const float period = s.blockBot->time0;
  EXPECT_GE(period, 3);
  EXPECT_LE(period, 5);
  s.Seconds(period + 0.1f);  // one check passed without palsy
  EXPECT_EQ(s.Type(), eng::BodyType::Kinematic);
  EXPECT_TRUE(s.blockBot->IsInvoking("Dynamic1"));  // the check repeats
  s.stats->Palsy();
  // With a period of 4 s, the palsy comes at about 4.1 s, the block still holds at 7.8 s, and the
  // second check at 8 s has dropped it by 8.3 s.
  s.Seconds(period - 0.3f);
  EXPECT_EQ(s.Type(), eng::BodyType::Kinematic);
  s.Seconds(0.5f);
  EXPECT_EQ(s.Type(), eng::BodyType::Dynamic);
  EXPECT_FALSE(s.StandIsTrigger());  // falling with its bot, stand still solid
}

TEST(BlockBot, CheckPeriodIsDrawnPerBlockFrom3To5) {
  eng::Settings::UseMemoryOnly();
  eng::World w;
  // Both start outside the range on the wrong side, so finding no block at all would fail the last
  // two checks.
  float lo = 9, hi = 0;
  for (int i = 0; i < 60; ++i) MakeBlock(w, "block", {0, 0, 0});
  w.Frame(kFrame);
  for (GameObject* o : w.Objects())
    if (auto* b = o->GetComponent<game::BlockBot>()) {
      lo = std::min(lo, b->time0);
      hi = std::max(hi, b->time0);
    }
  EXPECT_GE(lo, 3);
  EXPECT_LE(hi, 5);
  // Some of the 60 draws must fall in the lowest and the highest quarter of the range. For an even
  // spread, the chance of missing a given quarter is 0.75 to the power 60, about 3 in 100 million.
  EXPECT_LT(lo, 3.5f);
  EXPECT_GT(hi, 4.5f);
}

TEST(BlockBot, DestroyedOnlyOutsideTheBand) {
  struct Row {
    float y;
    bool kept;
  };
  // The band includes its ends: 20 stays and 20.01 goes. Each row builds a new scene, since a
  // destroyed block could not serve the next one.
  for (const Row& r : {Row{-20, true}, Row{20, true}, Row{-20.01f, false}, Row{20.01f, false}, Row{0, true}}) {
    eng::Settings::UseMemoryOnly();
    BlockScene s;
    s.block->SetPosition(Vec3{10, r.y, 22});
    s.Frames(1);
    EXPECT_EQ(s.w.Find("block") != nullptr, r.kept) << r.y;
    if (!r.kept) {
      EXPECT_EQ(s.Count("bot_stand"), 1) << "stand goes with the block (template's stays)";
    }
  }
}

TEST(BlockBot, BlockOutlivingItsBotTreatsItAsDead) {
  eng::Settings::UseMemoryOnly();
  BlockScene s;
  s.w.Destroy(s.bot);
  s.Frames(1);
  ASSERT_EQ(s.blockBot->BotStats.get(), nullptr);
  s.Seconds(1.1f);
  EXPECT_EQ(s.Type(), eng::BodyType::Dynamic);
  EXPECT_TRUE(s.StandIsTrigger());
}

namespace {

// The player's head and a bot's bow shaft 10 units to its right, 3 below.
struct AimScene {
  eng::World w;
  GameObject* head;
  GameObject* shaft;
  game::BotAimBow* aim;
  // The player and head must exist before the aim component is added, because it looks up its
  // target at creation.
  AimScene() {
    GameObject* player = w.CreateObject("player");
    head = w.CreateObject("head", player);
    head->SetPosition(Vec3{-5, 3, 0});
    shaft = w.CreateObject("shaft");
    shaft->SetPosition(Vec3{5, 0, 0});
    aim = w.CreateObject("bot")->AddComponent<game::BotAimBow>();
    aim->bowShaftTran = shaft;
  }
};

}  // namespace

TEST(BotAimBow, AngleTowardThePointAboveTheHead) {
  AimScene s;
  EXPECT_EQ(s.aim->targetTran.get(), s.head);  // found at creation
  s.w.Frame(kFrame);
  // Height and eased angle are set after the first frame, so they replace whatever start-up chose.
  s.aim->corrY = 1;
  s.aim->angleSet = 0;
  s.w.Frame(kFrame);
  // The angle runs from the aim point to the shaft: (5, 0) minus (-5, 3 + 1) gives (10, -4). One
  // frame then covers 3 / 60 = 0.05 of it, about -1.09 degrees.
  const float expected = std::atan2(-4.f, 10.f) * 57.29578f;
  EXPECT_NEAR(expected, -21.8f, 0.01f);
  EXPECT_NEAR(s.aim->angle, expected, 1e-4);
  // Eased: 3 x frame time of the remaining angle.
  EXPECT_NEAR(s.aim->angleSet, expected * 3 * kFrame, 1e-4);
  EXPECT_NEAR(s.shaft->rotation(), s.aim->angleSet, 1e-4);
}

TEST(BotAimBow, ConvergesGraduallyAndALongFrameSnaps) {
  AimScene s;
  s.w.Frame(kFrame);
  s.aim->corrY = 1;
  s.aim->angleSet = 0;
  float prev = 0;
  for (int i = 0; i < 5; ++i) {
    s.w.Frame(kFrame);
    EXPECT_LT(s.aim->angleSet, prev);
    EXPECT_GT(s.aim->angleSet, s.aim->angle);
    prev = s.aim->angleSet;
  }
  s.aim->angleSet = 40;
  s.w.Frame(1.f / 3);  // t = 3 x 1/3 = 1
  // By now more than 0.3 s has passed and the aim height may have been redrawn, so the comparison
  // uses the current angle instead of a fixed number.
  EXPECT_NEAR(s.aim->angleSet, s.aim->angle, 1e-4);
  EXPECT_NEAR(s.shaft->rotation(), s.aim->angle, 1e-4);
  // Longer still (frames allowed up to 1 s): the factor stays at 1, no overshoot.
  s.w.time().maximumDeltaTime = 1;
  s.aim->angleSet = 40;
  // Without the limit the factor would be 3 x 0.5 = 1.5, carrying the shaft half the gap past its
  // target.
  s.w.Frame(0.5f);
  EXPECT_NEAR(s.aim->angleSet, s.aim->angle, 1e-4);
}

TEST(BotAimBow, InterpolationIsPlainNumbersAcrossTheBackSide) {
  AimScene s;
  s.head->SetPosition(Vec3{15, 0.5f, 0});  // aim point right of the shaft, a little above
  s.w.Frame(kFrame);
  s.aim->corrY = 1;
  s.aim->angleSet = 179;  // just under +180, the new angle near -174
  s.w.Frame(kFrame);
  EXPECT_LT(s.aim->angle, -170);
  EXPECT_LT(s.aim->angleSet, 179);  // sweeps down through 0, not across 180
  // The target is about -171.5, so one step takes 0.05 of the 350.5 degrees between them, about
  // 17.5, and lands near 161.5.
  EXPECT_GT(s.aim->angleSet, 150);
}

TEST(BotAimBow, AimHeightRedrawnEvery03Seconds) {
  AimScene s;
  s.w.Frame(kFrame);
  float lo = 9, hi = 0;
  int changes = 0;
  float last = s.aim->corrY;
  for (int i = 0; i < 600; ++i) {  // 10 s
    s.w.Frame(kFrame);
    // A redraw is noticed by the value changing, so drawing the same height twice running would go
    // uncounted.
    if (s.aim->corrY != last) ++changes, last = s.aim->corrY;
    lo = std::min(lo, s.aim->corrY);
    hi = std::max(hi, s.aim->corrY);
  }
  EXPECT_GE(lo, 1);
  EXPECT_LE(hi, 4);
  EXPECT_NEAR(changes, 33, 1);  // 10 s / 0.3 s
}

TEST(BotAimBow, NoPlayerLeavesTheShaftAlone) {
  eng::World w;
  GameObject* shaft = w.CreateObject("shaft");
  shaft->SetRotation(12);
  auto* aim = w.CreateObject("bot")->AddComponent<game::BotAimBow>();
  aim->bowShaftTran = shaft;
  for (int i = 0; i < 5; ++i) w.Frame(kFrame);
  EXPECT_FLOAT_EQ(shaft->rotation(), 12);
}
