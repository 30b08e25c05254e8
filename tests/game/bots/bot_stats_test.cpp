/*
 * Covers the life of a single bot: what kills it, what its death changes in the body and in the
 * match, and when the body is removed. The scene comes from OneBot, and the tests set hit points
 * or move the head and then step frames so that the bot's own update notices. Death scores, counts
 * the enemy out and requests a successor; the flags deadBool and spawnBool keep each of these from
 * happening twice. Palsy makes the same request early without a death, so the two paths are also
 * tested in sequence.
 */
#include <gtest/gtest.h>

#include <string>

#include "bot_fixture.h"
#include "engine/storage/settings.h"

using namespace bots_fixture;
using eng::GameObject;

namespace {

// Joints that lose their limits at death and so swing freely. Palsy frees the same ones except
// "torso (0)", which is why the palsy test skips that name.
const char* kLimpAtDeath[] = {"handLeft (1)", "handRight (1)", "torso (0)",   "legLeft (0)",
                              "legLeft (1)",  "legRight (0)",  "legRight (1)"};
// Joints that must still have their limits after death; they guard against freeing the whole
// figure.
const char* kKeepLimits[] = {"handLeft (0)", "handRight (0)", "torso (1)", "torso (2)", "torso (3)"};
const char* kToLayer0[] = {"head", "legLeft (0)", "legLeft (1)", "legRight (0)", "legRight (1)"};

// Moving the head is enough to fake a fall or a push, because the position tests read the head and
// not the root.
struct VitalsScene : OneBot {
  using OneBot::OneBot;
  int DeathSounds() const { return stats->audioSource->playCount(); }
  void PutHead(float x, float y) { Part(bot, "head")->SetPosition(Vec3{x, y, 0}); }
};

}  // namespace

// Death needs hp at or below 0, or the head below y -10 or beyond x 20. Both position bounds are
// strict, so -10 and 20 themselves are survived. Only a death by hit points plays the sound.
TEST(BotVitals, DeathTestTable) {
  struct Row {
    float hp, headX, headY;
    bool dies, sound;
  };
  const Row rows[] = {
      {0, 10, 0, true, true},                                                                   // hit points exactly 0
      {-2, 10, 0, true, true},       {0.01f, 10, 0, false, false}, {5, 10, -10, false, false},  // on the lower bound
      {5, 10, -10.01f, true, false},  // fallen: no death sound
      {5, 20, 0, false, false},       // on the right bound
      {5, 20.01f, 0, true, false},    // pushed away
  };
  for (const Row& r : rows) {
    eng::Settings::UseMemoryOnly();
    SCOPED_TRACE("hp " + std::to_string(r.hp) + " head " + std::to_string(r.headX) + "," + std::to_string(r.headY));
    VitalsScene s;
    // The scene's bot is entered by hand, so that a death visibly takes the count from 1 to 0. One
    // frame is too short for the successor to arrive and raise it again.
    s.manager->numberEnemy = 1;
    s.stats->hp = r.hp;
    s.PutHead(r.headX, r.headY);
    s.Frames(1);
    EXPECT_EQ(s.stats->deadBool, r.dies);
    EXPECT_EQ(s.manager->score, r.dies ? 1 : 0);
    EXPECT_EQ(s.stats->spawnBool, r.dies);
    EXPECT_EQ(s.checkBox->activeSelf(), r.dies);  // successor requested
    EXPECT_EQ(s.manager->numberEnemy, r.dies ? 0 : 1);
    EXPECT_EQ(s.DeathSounds(), r.sound ? 1 : 0);
  }
}

TEST(BotVitals, DeathMakesTheFigureLimp) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.stats->hp = 0;
  s.Frames(1);
  ASSERT_TRUE(s.stats->deadBool);
  EXPECT_EQ(Part(s.bot, "handLeft (0)")->GetComponent<game::HandLeft0>(), nullptr);
  for (const char* n : kLimpAtDeath) EXPECT_FALSE(HingeOf(s.bot, n)->useLimits()) << n;
  for (const char* n : kKeepLimits) EXPECT_TRUE(HingeOf(s.bot, n)->useLimits()) << n;
  for (const char* n : kToLayer0) EXPECT_EQ(Part(s.bot, n)->layer(), 0) << n;
  for (const char* n : {"handLeft (0)", "torso (0)", "torso (3)"}) EXPECT_EQ(Part(s.bot, n)->layer(), 8) << n;
}

// After half a second dead, the other death conditions are made true as well. The 75 frames in all
// last 1.25 s, long enough for the successor's one-second wait, so a second run of the death code
// would show in the score, the sound or the bot count.
TEST(BotVitals, DeadRunsOnceWhileTheConditionsHold) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.manager->numberEnemy = 1;
  s.stats->hp = 0;
  s.Frames(30);
  s.stats->hp = -5;
  s.PutHead(30, -50);
  s.Frames(45);
  EXPECT_EQ(s.manager->score, 1);
  EXPECT_EQ(s.manager->numberEnemy, 1);  // -1 at death, +1 for the one successor
  EXPECT_EQ(s.DeathSounds(), 1);
  EXPECT_EQ(s.Count("bot"), 2);  // the dead one and its successor
}

// A burningX of 3 costs 1.5 hit points per second: 4 falls to 2.5 after one second and reaches 0
// after about 2.67 s, inside the following two seconds.
TEST(BotVitals, BurningCostsHalfBurningXPerSecondAndStopsAtDeath) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.stats->hp = 4;
  s.stats->burningX = 3;
  s.stats->burningBool = true;
  s.Seconds(1);
  EXPECT_NEAR(s.stats->hp, 2.5f, 1e-3);
  EXPECT_FALSE(s.stats->deadBool);
  s.Seconds(2);  // burns through zero: death in the frame after hp <= 0
  ASSERT_TRUE(s.stats->deadBool);
  const float atDeath = s.stats->hp;
  EXPECT_LE(atDeath, 0);
  // One frame burns about 0.025, so this leaves room for a few frames of overshoot but not for
  // burning on after death.
  EXPECT_GT(atDeath, -0.1f);
  s.Seconds(1);
  EXPECT_FLOAT_EQ(s.stats->hp, atDeath);
}

// Burning is measured in scaled time, so at time scale 0 a whole second of frames must cost
// nothing.
TEST(BotVitals, PausedBurningStandsStill) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.stats->hp = 4;
  s.stats->burningX = 3;
  s.stats->burningBool = true;
  s.w.time().timeScale = 0;
  s.Seconds(1);
  EXPECT_FLOAT_EQ(s.stats->hp, 4);
}

// The enemy count goes 1, then 2 when the successor arrives, then 1 when the palsied bot finally
// dies. Since spawnBool is already set by then, that death scores but must not ask for another
// bot.
TEST(BotVitals, PalsyRequestsTheSuccessorOnceAndLaterDeathScoresWithoutASecond) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.manager->numberEnemy = 1;
  s.stats->Palsy();
  EXPECT_TRUE(s.stats->palsyBool);
  EXPECT_TRUE(s.stats->spawnBool);
  EXPECT_FALSE(s.stats->deadBool);
  EXPECT_TRUE(s.checkBox->activeSelf());
  s.Frames(1);
  EXPECT_EQ(Part(s.bot, "handLeft (0)")->GetComponent<game::HandLeft0>(), nullptr);
  EXPECT_TRUE(HingeOf(s.bot, "torso (0)")->useLimits());  // palsy leaves the torso joint
  for (const char* n : kLimpAtDeath)
    if (std::string(n) != "torso (0)") {
      EXPECT_FALSE(HingeOf(s.bot, n)->useLimits()) << n;
    }
  for (const char* n : kToLayer0) EXPECT_EQ(Part(s.bot, n)->layer(), 0) << n;
  EXPECT_EQ(s.manager->score, 0);
  EXPECT_EQ(s.DeathSounds(), 0);

  s.Seconds(1.1f);
  EXPECT_EQ(s.Count("bot"), 2);
  EXPECT_EQ(s.manager->numberEnemy, 2);  // palsy does not count the bot out

  s.stats->hp = 0;
  s.Frames(1);
  EXPECT_TRUE(s.stats->deadBool);
  EXPECT_EQ(s.manager->score, 1);
  EXPECT_EQ(s.manager->numberEnemy, 1);
  EXPECT_FALSE(s.checkBox->activeSelf());  // no second request
  // Longer than the spawn wait, so a wrongly repeated request would have produced a third bot by
  // now.
  s.Seconds(2);
  EXPECT_EQ(s.Count("bot"), 2);
}

// Death walks over a list of joints, one of which no longer exists. The missing one must be passed
// over without cutting the work short: the other joints, the layers, the count and the sound are
// still due.
TEST(BotVitals, TornJointIsSkippedAndTheRestOfDeathRuns) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.manager->numberEnemy = 1;
  // The thigh's joint is gone before the death; its limb script sets hp 0.
  s.w.Destroy(HingeOf(s.bot, "legLeft (0)"));
  // Several frames are needed because the tear is noticed first, hp then becomes 0, and the vitals
  // act on that afterwards.
  s.Frames(3);
  ASSERT_EQ(HingeOf(s.bot, "legLeft (0)"), nullptr);
  EXPECT_TRUE(s.stats->deadBool);
  for (const char* n : kLimpAtDeath)
    if (std::string(n) != "legLeft (0)") {
      EXPECT_FALSE(HingeOf(s.bot, n)->useLimits()) << n;
    }
  for (const char* n : kToLayer0) EXPECT_EQ(Part(s.bot, n)->layer(), 0) << n;
  EXPECT_EQ(s.manager->numberEnemy, 0);
  EXPECT_EQ(s.DeathSounds(), 1);
}

// A head at -150 is far enough down to kill but not to remove. The bound is strict: at exactly
// -200 the body stays, at -200.5 it goes, together with its child parts.
TEST(BotVitals, DeadBodyIsRemovedOnlyBelowMinus200) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.PutHead(10, -150);
  s.Frames(1);
  ASSERT_TRUE(s.stats->deadBool);
  s.PutHead(10, -200);
  s.Frames(3);
  EXPECT_EQ(s.Count("bot"), 1);
  s.PutHead(10, -200.5f);
  s.Frames(1);
  EXPECT_EQ(s.w.Find("bot"), nullptr);
  EXPECT_EQ(s.Count("head"), 1);  // only the template's head is left
}

// Both conditions hold at once here, yet the death must come first; removing the bot straight away
// would lose the score and the successor.
TEST(BotVitals, LivingBotFarBelowDiesFirstAndIsRemovedTheFrameAfter) {
  eng::Settings::UseMemoryOnly();
  VitalsScene s;
  s.PutHead(10, -300);
  s.Frames(1);
  EXPECT_TRUE(s.stats->deadBool);
  EXPECT_EQ(s.manager->score, 1);
  EXPECT_NE(s.w.Find("bot"), nullptr);
  s.Frames(1);
  EXPECT_EQ(s.w.Find("bot"), nullptr);
}

// A start value of 0 or less gives ratio 0 whatever hp is, while a valid start lets the ratio go
// negative, as in -2 / 4 = -0.5. Users of the ratio therefore have to cope with values below 0.
TEST(BotVitals, HealthRatioNeverDividesByZero) {
  game::BotStats st;
  for (auto [hp, start, ratio] : {std::tuple{5.f, 10.f, 0.5f}, std::tuple{5.f, 0.f, 0.f}, std::tuple{-1.f, 0.f, 0.f},
                                  std::tuple{3.f, -2.f, 0.f}, std::tuple{-2.f, 4.f, -0.5f}}) {
    st.hp = hp;
    st.hpStart = start;
    EXPECT_FLOAT_EQ(st.HealthRatio(), ratio) << hp << "/" << start;
  }
}
