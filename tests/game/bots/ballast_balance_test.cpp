#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bot_fixture.h"
#include "engine/storage/settings.h"

using namespace bots_fixture;
using eng::GameObject;

namespace {

struct BotScene : OneBot {
  using OneBot::OneBot;
  float LegMass(const char* n) const { return Part(bot, n)->GetComponent<eng::Rigidbody2D>()->mass(); }
};

// The last float angle (degrees, sign of `sign`) whose quaternion z stays within
// 0.37 in size, walked ulp by ulp from the analytic angle; the next float angle
// past it is the first one beyond. Where a float angle lands on 0.37 exactly,
// this is that angle.
float LastAngleWithin(float sign) {
  const float limit = 0.37f;
  float deg = sign * 2 * std::asin(limit) * eng::kRad2Deg;
  const float out = sign * 1000.f, in = -out;
  while (std::fabs(eng::QuatZ(deg)) > limit) deg = std::nextafter(deg, in);
  while (std::fabs(eng::QuatZ(std::nextafter(deg, out))) <= limit) deg = std::nextafter(deg, out);
  return deg;
}

// A bare part of the figure (no body, so nothing but the test turns it) with
// its own balance check wired like the template's.
GameObject* TiltProbe(BotScene& s) {
  GameObject* probe = s.w.CreateObject("probe", s.bot);
  auto* check = probe->AddComponent<game::BalanceCheck>();
  check->BotStats = s.stats;
  check->LegLeft1 = Part(s.bot, "legLeft (1)")->GetComponent<game::LegLeft1>();
  check->LegRight1 = Part(s.bot, "legRight (1)")->GetComponent<game::LegRight1>();
  return probe;
}

}  // namespace

TEST(LowerLegBallast, ClampTable) {
  struct Row {
    float start, ratio, expected;
  };
  const Row rows[] = {{40, 1, 40},   {40, 0.5f, 20},  {40, 0, 2}, {40, -1, 2},  {40, 0.01f, 2},
                      {150, 1, 100}, {150, 0.6f, 90}, {2, 1, 2},  {2, 0.5f, 2}, {NAN, 1, 2}};
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(game::LowerLegBallast::ClampedMass(r.start, r.ratio), r.expected) << r.start << " x " << r.ratio;
}

TEST(LowerLegBallast, LegsFollowHealth) {
  eng::Settings::UseMemoryOnly();
  BotScene s;
  s.stats->deadBool = true;  // keep hp <= 0 from running the death
  for (auto [hp, mass] : {std::pair{10.f, 40.f}, std::pair{5.f, 20.f}, std::pair{0.f, 2.f}, std::pair{-3.f, 2.f},
                          std::pair{10.f, 40.f}}) {
    s.stats->hp = hp;
    s.Frames(1);
    EXPECT_FLOAT_EQ(s.LegMass("legLeft (1)"), mass) << hp;
    EXPECT_FLOAT_EQ(s.LegMass("legRight (1)"), mass) << hp;
  }
}

TEST(LowerLegBallast, HeavyStartIsCappedAt100) {
  eng::Settings::UseMemoryOnly();
  BotValues v = QuietBot();
  v.legMass = 160;
  BotScene s(v);
  s.Frames(1);
  EXPECT_FLOAT_EQ(s.LegMass("legLeft (1)"), 100);
  s.stats->hp = 5;
  s.Frames(1);
  EXPECT_FLOAT_EQ(s.LegMass("legLeft (1)"), 80);
}

TEST(BalanceCheck, ExactThresholdHoldsAndBeyondTriggersOnce) {
  for (float sign : {1.f, -1.f}) {
    eng::Settings::UseMemoryOnly();
    SCOPED_TRACE(sign > 0 ? "tipped left" : "tipped right");
    BotScene s;
    s.manager->numberEnemy = 1;
    GameObject* torso = TiltProbe(s);
    const float within = LastAngleWithin(sign);
    ASSERT_EQ(torso->localQuatZ(), 0.f);

    torso->SetLocalRotation(within);
    ASSERT_LE(std::fabs(torso->localQuatZ()), 0.37f);
    ASSERT_GT(std::fabs(torso->localQuatZ()), 0.37f - 5e-7f);  // within a few float steps
    if (sign > 0) {
      EXPECT_EQ(torso->localQuatZ(), 0.37f);  // a float angle lands on it exactly
    }
    s.Frames(3);
    EXPECT_FALSE(s.stats->palsyBool);
    EXPECT_NE(torso->GetComponent<game::BalanceCheck>(), nullptr);

    torso->SetLocalRotation(std::nextafter(within, sign * 1000.f));  // the next float angle
    ASSERT_GT(std::fabs(torso->localQuatZ()), 0.37f);
    s.Frames(1);
    EXPECT_TRUE(s.stats->palsyBool);
    EXPECT_TRUE(s.stats->spawnBool);
    EXPECT_FLOAT_EQ(Part(s.bot, "legLeft (1)")->GetComponent<game::LegLeft1>()->massStart, 2);
    EXPECT_FLOAT_EQ(Part(s.bot, "legRight (1)")->GetComponent<game::LegRight1>()->massStart, 2);
    EXPECT_EQ(torso->GetComponent<game::BalanceCheck>(), nullptr);  // removed itself
    s.Frames(1);
    EXPECT_FLOAT_EQ(s.LegMass("legLeft (1)"), 2);  // pinned whatever the health
    EXPECT_FLOAT_EQ(s.LegMass("legRight (1)"), 2);
    EXPECT_FLOAT_EQ(s.stats->hp, 10);
    s.Seconds(1.2f);
    EXPECT_EQ(s.Count("bot"), 2);  // one successor
    EXPECT_EQ(s.manager->score, 0);
  }
}

TEST(BalanceCheck, DeadBotTippingOverAsksForNoSecondBot) {
  eng::Settings::UseMemoryOnly();
  BotScene s;
  s.stats->hp = 0;
  s.Frames(1);
  ASSERT_TRUE(s.stats->deadBool);
  s.Seconds(1.2f);
  ASSERT_EQ(s.Count("bot"), 2);
  TiltProbe(s)->SetLocalRotation(90);
  s.Frames(1);
  EXPECT_TRUE(s.stats->palsyBool);
  s.Seconds(1.5f);
  EXPECT_EQ(s.Count("bot"), 2);
  EXPECT_FALSE(s.checkBox->activeSelf());
}
