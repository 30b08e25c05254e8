/*
 * Checks the bot's bow as a repeating cycle: a draw starts and creates an arrow, Step2 looses it
 * and picks shorter waits, and Step0 allows the next draw once the cooldown is over too. Tests
 * either let the timers run or set timeToStep2 to 99 and call the steps by hand. The bot's stats
 * feed into the cycle, since death or palsy ends it by loosing the arrow and removing the script
 * and the string.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "archery_fixture.h"
#include "engine/core/random.h"

using namespace eng;
using namespace archerytest;

namespace {

class BotBowTest : public ::testing::Test {
 protected:
  // No frame runs here, so a test can still set the waiting times before the first draw is
  // scheduled.
  void SetUp() override { bow = BuildBotBow(world); }
  // Looks the component up afresh, because the script removes itself on death and bow.script would
  // then dangle.
  game::BotBowScript* Script() { return bow.bow->GetComponent<game::BotBowScript>(); }
  World world;
  BotBow bow;
};

}  // namespace

TEST_F(BotBowTest, FirstDrawBeginsInTheFirstFrameAndLoosesAfterTimeToStep2) {
  bow.script->timeToStep2 = 0.5f;
  bow.script->timeToStep0 = 0.1f;  // shorter than the cooldown: the cooldown decides
  world.Frame(kFrame);
  EXPECT_TRUE(bow.script->drawingBow);
  EXPECT_FALSE(bow.script->step0);
  EXPECT_TRUE(bow.script->step1);
  EXPECT_EQ(Clones(world, game::Names::kArrow0), 1);
  auto* first = bow.script->currentArrow->GetComponent<game::Arrow>();
  EXPECT_FALSE(first->launch);

  // With the first frame this stays just under the 0.5 s wait; the next 0.1 s goes past it.
  RunFor(world, 0.45f);
  EXPECT_TRUE(bow.script->drawingBow);
  RunFor(world, 0.1f);  // Step2 has run
  EXPECT_FALSE(bow.script->drawingBow);
  EXPECT_TRUE(first->launch);
  EXPECT_TRUE(bow.script->step1);  // resting until Step0
  EXPECT_NEAR(bow.script->fireRate, 1.2f, 1e-6f);

  // The next draw waits for Step0 (the new timeToStep0, at least 0.2 s) and for
  // the 0.5 s cooldown, whichever is later. About 0.05 s have passed since the
  // release.
  float wait = std::max(bow.script->timeToStep0, bow.script->Cooldown);
  // With the 0.05 s already gone, this ends about 0.05 s before the wait is over, and the
  // following 0.1 s ends about 0.05 s after it.
  RunFor(world, wait - 0.1f);
  EXPECT_EQ(Clones(world, game::Names::kArrow0), 1);
  RunFor(world, 0.1f);
  EXPECT_EQ(Clones(world, game::Names::kArrow0), 2);
  EXPECT_TRUE(bow.script->drawingBow);
}

// A wait of 1 loses 0.1 to 0.125 and ends between 0.875 and 0.9. A wait of 0.3 shrinks to between
// 0.2625 and 0.27, and a higher floor then lifts it, to 0.8 at most. From 500 the shortened value
// is still at least 437.5, so the cap of 99 decides.
TEST_F(BotBowTest, Step2ShortensTheDrawWithinFreshFloorsAndRaisesFireRate) {
  struct Case {
    float timeToStep2, timeToStep0;
    float lo2, hi2;  // where the new timeToStep2 must lie
    float lo0, hi0;  // where the new timeToStep0 must lie
  } cases[] = {
      {1.f, 1.f, 0.875f, 0.9f, 1.f, 1.f},       // 10 to 12.5 % shorter, above every floor
      {0.3f, 0.1f, 0.2625f, 0.8f, 0.2f, 0.8f},  // below a floor from [0.2, 0.8]: raised to it
      {500.f, 150.f, 99.f, 99.f, 99.f, 99.f},   // capped at 99
      {0.f, 0.f, 0.2f, 0.8f, 0.2f, 0.8f},
  };
  for (const auto& c : cases) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      World w;
      BotBow b = BuildBotBow(w);
      b.script->timeToStep2 = 99;  // the timed Step2 stays away
      w.Frame(kFrame);
      b.script->timeToStep2 = c.timeToStep2;
      b.script->timeToStep0 = c.timeToStep0;
      // Seeding after the frame makes the draws inside Step2 repeatable whatever the frame
      // consumed; twenty seeds spread them over the ranges.
      Random::Seed(seed);
      b.script->Step2();
      EXPECT_GE(b.script->timeToStep2, c.lo2 - 1e-5f) << c.timeToStep2 << " seed " << seed;
      EXPECT_LE(b.script->timeToStep2, c.hi2 + 1e-5f) << c.timeToStep2 << " seed " << seed;
      EXPECT_GE(b.script->timeToStep0, c.lo0 - 1e-5f) << c.timeToStep0 << " seed " << seed;
      EXPECT_LE(b.script->timeToStep0, c.hi0 + 1e-5f) << c.timeToStep0 << " seed " << seed;
      EXPECT_NEAR(b.script->fireRate, 1.2f, 1e-6f);
      EXPECT_EQ(b.script->drawPosX, 0.f);  // back to the rest anchor's x
      EXPECT_TRUE(b.script->IsInvoking("Step0"));
    }
  }
}

// Repeats the three random draws with the same seed, so swapping them or adding one inside Step2
// makes this fail. The shortening lies between 0.03 and 0.0375. The old timeToStep0 of 0.1 is
// below any floor, so the result is exactly the third draw.
TEST_F(BotBowTest, Step2DrawsShorteningThenBothFloorsInThatOrder) {
  bow.script->timeToStep2 = 99;
  world.Frame(kFrame);
  bow.script->timeToStep2 = 0.3f;
  bow.script->timeToStep0 = 0.1f;
  Random::Seed(11);
  float r = Random::Range(0.3f / 10, 0.3f * 0.125f);
  float f2 = Random::Range(0.2f, 0.8f);
  float f0 = Random::Range(0.2f, 0.8f);
  Random::Seed(11);
  bow.script->Step2();
  EXPECT_FLOAT_EQ(bow.script->timeToStep2, std::max(0.3f - r, f2));
  EXPECT_FLOAT_EQ(bow.script->timeToStep0, f0);
}

TEST_F(BotBowTest, Step2WithoutADrawDoesNothing) {
  bow.script->timeToStep2 = 99;
  world.Frame(kFrame);
  // Ends the draw without going through Step2, so the call below finds nothing to loose and must
  // leave the waits and fireRate alone.
  bow.script->FireArrow(false);
  float t2 = bow.script->timeToStep2, rate = bow.script->fireRate;
  bow.script->Step2();
  EXPECT_EQ(bow.script->timeToStep2, t2);
  EXPECT_EQ(bow.script->fireRate, rate);
  EXPECT_FALSE(bow.script->IsInvoking("Step0"));
}

TEST_F(BotBowTest, ShaftTurnsPartWayTowardTheDrawEachFrame) {
  bow.script->timeToStep2 = 99;
  // Stops the draw from moving the pointer, so the position set by hand below stays in place.
  bow.script->fireRate = 0;
  world.Frame(kFrame);
  // Pointer 20 degrees below the shaft's line, within the 0.6 rad range.
  float target = 180 + 20;
  bow.script->drawPosX = -2;
  // From the origin, (-2, -2 tan 20) points at 200 degrees. That is 0.35 rad away from the shaft's
  // 180, so the limit does not cut it.
  bow.maxAnchor->SetPosition(Vec3{-2, -2 * std::tan(20 * kDeg2Rad), 0});
  world.Frame(kFrame);
  float after = bow.shaft->eulerZ();
  // At roughly 0.017 s a frame the blend factor is about 0.09, which turns the shaft some 1.7 of
  // the 20 degrees and explains the bounds below.
  EXPECT_NEAR(after, NlerpAngleDeg(180, target, kFrame * 5.1f), 1e-3f);
  EXPECT_GT(after, 180.5f);
  EXPECT_LT(after, 182.f);
}

// A full draw looses at speed 20. Death scales that to 12 and palsy to 16, and both together
// multiply to 0.48, giving 9.6.
TEST_F(BotBowTest, DeathOrPalsyWhileDrawingLoosesAtReducedSpeedThenTheBowStops) {
  struct Case {
    bool dead, palsy;
    float factor;
  } cases[] = {{true, false, 0.6f}, {false, true, 0.8f}, {true, true, 0.48f}};
  for (const auto& c : cases) {
    World w;
    BotBow b = BuildBotBow(w);
    b.script->timeToStep2 = 99;
    b.script->fireRate = 1000;              // the pointer reaches full draw at every step
    b.script->MaxRotationAngleRadians = 0;  // shaft stays lined up with the draw
    w.Frame(kFrame);
    ASSERT_TRUE(b.script->drawingBow);
    // Fetched now because the script, and currentArrow with it, is gone after the next frame.
    GameObject* arrow = b.script->currentArrow.get();
    Ref<GameObject> string = b.string;
    b.stats->deadBool = c.dead;
    b.stats->palsyBool = c.palsy;
    w.Frame(kFrame);
    EXPECT_TRUE(arrow->GetComponent<game::Arrow>()->launch);
    Vec2 v = arrow->GetComponent<Rigidbody2D>()->velocity();
    EXPECT_NEAR(v.x, 20 * c.factor, 1e-3f) << c.factor;
    EXPECT_FALSE(string);
    EXPECT_EQ(b.bow->GetComponent<game::BotBowScript>(), nullptr);
    EXPECT_NE(b.shaft->parent(), nullptr);  // shaft and anchors stay
    RunFor(w, 3);
    EXPECT_EQ(Clones(w, game::Names::kArrow0), 1) << "shoots no more";
  }
}

// The current arrow has already been launched, so death has nothing to loose and just takes the
// script and string away at once.
TEST_F(BotBowTest, DeathAfterAReleaseRemovesTheStringWithoutAnotherShot) {
  bow.script->timeToStep2 = 0.2f;
  world.Frame(kFrame);
  RunFor(world, 0.3f);
  GameObject* arrow = bow.script->currentArrow.get();
  ASSERT_TRUE(arrow->GetComponent<game::Arrow>()->launch);
  Ref<GameObject> string = bow.string;
  bow.stats->deadBool = true;
  world.Frame(kFrame);
  EXPECT_EQ(Script(), nullptr);
  EXPECT_FALSE(string);
  RunFor(world, 3);
  EXPECT_EQ(Clones(world, game::Names::kArrow0), 1);
}

// Death is acted on only while there is an arrow. With it destroyed, the script keeps resting and
// its FireSpeed stays unreduced until Step0 leads to a new draw, whose arrow is loosed at once and
// ends the cycle.
TEST_F(BotBowTest, DeathWithItsLastArrowGoneKeepsCyclingUntilTheNextDrawStart) {
  bow.script->timeToStep2 = 0.2f;
  // Above the highest floor of 0.8, so Step2 keeps it at exactly 1 s and the 0.5 s check below
  // falls inside the rest.
  bow.script->timeToStep0 = 1.f;
  world.Frame(kFrame);
  RunFor(world, 0.3f);  // released, resting
  Destroy(bow.script->currentArrow.get());
  world.Frame(kFrame);
  bow.stats->deadBool = true;
  float speed = bow.script->FireSpeed;
  RunFor(world, 0.5f);
  ASSERT_NE(Script(), nullptr) << "no arrow to loose: the cycle goes on";
  EXPECT_EQ(bow.script->FireSpeed, speed);
  RunFor(world, 1.f);  // Step0, then a draw start that is loosed at once
  EXPECT_EQ(Script(), nullptr);
  EXPECT_EQ(Clones(world, game::Names::kArrow0), 1);
  // The script is gone, so the new arrow has to be found by its clone name. The first one was
  // destroyed, which is why the count is 1.
  for (GameObject* o : world.Objects())
    if (o->name == std::string(game::Names::kArrow0) + "(Clone)") {
      EXPECT_TRUE(o->GetComponent<game::Arrow>()->launch);
    }
}
