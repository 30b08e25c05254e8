#include <gtest/gtest.h>

#include <cmath>

#include "archery_fixture.h"
#include "engine/core/random.h"

using namespace eng;
using namespace archerytest;
using game::BowMechanics;

TEST(DifferenceBetweenAngles, WrapsIntoMinusPiToPi) {
  struct Case {
    float a1, a2, diff;
  } cases[] = {
      {0.5f, 0.2f, 0.3f},
      {0.2f, 0.5f, -0.3f},
      {3.f, -3.f, 6.f - 2 * kPi},  // the short way across ±π
      {-3.f, 3.f, 2 * kPi - 6.f},
      {7 * kPi / 2, 0.f, -kPi / 2},  // whole turns drop out
      {0.f, 0.f, 0.f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(BowMechanics::DifferenceBetweenAngles(c.a1, c.a2), c.diff, 1e-5f) << c.a1 << " " << c.a2;
  float d = BowMechanics::DifferenceBetweenAngles(kPi, 0);
  EXPECT_NEAR(std::fabs(d), kPi, 1e-5f);
}

namespace {

// Draw point and release factor seen through the bot's bow: with fireRate 0 its
// pointer point stays at (drawPosX, y of the full-draw anchor), so each case puts
// the pointer where it wants by choosing drawPosX and the full-draw anchor.
class DrawPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bow = BuildBotBow(world);
    bow.script->fireRate = 0;
    bow.script->timeToStep2 = 99;
    world.Frame(kFrame);  // set-up and the first draw start
    ASSERT_TRUE(bow.script->drawingBow);
  }
  Vec3 DrawPointFor(Vec2 maxAnchor, float pointerX, bool allowFizzling) {
    bow.maxAnchor->SetPosition(Vec3{maxAnchor.x, maxAnchor.y, 0});
    bow.script->drawPosX = pointerX;
    bow.script->AllowFizzling = allowFizzling;
    return bow.script->GetArrowPositionForDraw();
  }
  World world;
  BotBow bow;
};

}  // namespace

TEST_F(DrawPointTest, Cases) {
  // Rest anchor at the origin. L is the distance to the full-draw anchor.
  struct Case {
    const char* what;
    Vec2 maxAnchor;
    float pointerX;
    bool allowFizzling;
    Vec2 expected;
  } cases[] = {
      {"inside the draw, fizzling allowed", {-2, 0}, -1.5f, true, {-1.5f, 0}},
      {"inside the draw, fizzling off", {-2, 0}, -1.5f, false, {-1.5f, 0}},
      {"beyond L, fizzling allowed: no limit", {-2, 0}, -5.f, true, {-5.f, 0}},
      {"beyond L, fizzling off: held at L", {-2, 0}, -5.f, false, {-2.f, 0}},
      {"beyond L off the line: L toward the pointer", {-2, 1}, -4.f, false, Vec2{-4, 1}.Normalized() * std::sqrt(5.f)},
      {"pointer on the far side: 0.01 toward the full-draw anchor", {-2, 0}, 3.f, true, {-0.01f, 0}},
      {"pointer beyond abeam: 0.01 toward the full-draw anchor",
       {-2, 1},
       0.6f,
       false,
       Vec2{-2, 1}.Normalized() * 0.01f},
      {"pointer just inside a quarter turn follows freely", {-2, 1}, 0.4f, true, {0.4f, 1}},
  };
  for (const auto& c : cases) {
    Vec3 p = DrawPointFor(c.maxAnchor, c.pointerX, c.allowFizzling);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.what;
    EXPECT_EQ(p.z, 0.f) << c.what;
  }
}

TEST_F(DrawPointTest, ReleaseFactorCases) {
  // Full draw 2 to the left; the shaft at 180 degrees lines up with it.
  struct Case {
    const char* what;
    float shaftDeg;
    Vec3 drawPoint;
    float factor;
  } cases[] = {
      {"full draw, aligned", 180, {-2, 0, 0}, 1.f},
      {"half draw, aligned", 180, {-1, 0, 0}, 0.5f},
      {"over-draw is capped", 180, {-3, 0, 0}, 1.2f},
      {"far over-draw is capped", 180, {-30, 0, 0}, 1.2f},
      {"0.25 rad off costs 0.5", 180 - 0.25f * kRad2Deg, {-2, 0, 0}, 0.5f},
      {"0.5 rad off at full draw: nothing", 180 + 0.5f * kRad2Deg, {-2, 0, 0}, 0.f},
      {"misaligned the other way", 180 - 0.6f * kRad2Deg, {-2, 0, 0}, 0.f},
      {"no draw", 180, {0, 0, 0}, 0.f},
  };
  for (const auto& c : cases) {
    bow.shaft->SetRotation(c.shaftDeg);
    EXPECT_NEAR(bow.script->ReleaseFactor(c.drawPoint), c.factor, 1e-4f) << c.what;
  }
  // A pointer a quarter turn away leaves the arrow 0.01 from the rest anchor:
  // the factor is 0.01 / L.
  bow.shaft->SetRotation(180);
  Vec3 p = DrawPointFor({-2, 0}, 1.f, true);
  EXPECT_NEAR(bow.script->ReleaseFactor(p), 0.01f / 2, 1e-5f);
}

TEST_F(DrawPointTest, AnchorsOnOneSpotGiveNoSpeedInsteadOfNaN) {
  bow.maxAnchor->SetPosition(Vec3{0, 0, 0});
  float f = bow.script->ReleaseFactor({-1, 0, 0});
  EXPECT_FALSE(std::isnan(f));
  EXPECT_EQ(f, 0.f);
}

TEST_F(DrawPointTest, ReleaseSendsTheArrowAgainstTheShaftWithFactorTimesFireSpeed) {
  bow.script->drawPosX = -2;  // full draw
  bow.script->FireSpeed = 30;
  GameObject* arrow = bow.script->currentArrow.get();
  ASSERT_NE(arrow, nullptr);
  bow.script->FireArrow(false);
  auto* rootBody = arrow->GetComponent<Rigidbody2D>();
  auto* headBody = arrow->Child(0)->GetComponent<Rigidbody2D>();
  auto* tailBody = arrow->Child(1)->GetComponent<Rigidbody2D>();
  EXPECT_EQ(rootBody->bodyType(), BodyType::Dynamic);
  EXPECT_EQ(headBody->bodyType(), BodyType::Dynamic);
  EXPECT_EQ(tailBody->bodyType(), BodyType::Dynamic);
  // Shaft at 180 degrees points to the string on the left: the arrow leaves right.
  EXPECT_NEAR(rootBody->velocity().x, 30, 1e-3f);
  EXPECT_NEAR(rootBody->velocity().y, 0, 1e-3f);
  EXPECT_NEAR(headBody->velocity().x, 30, 1e-3f);
  EXPECT_TRUE(arrow->GetComponent<game::Arrow>()->launch);
  EXPECT_FALSE(bow.script->drawingBow);
  EXPECT_EQ(bow.script->cooldownTimer, bow.script->Cooldown);
  EXPECT_EQ(bow.script->currentArrow.get(), arrow);  // kept until the next draw
}

TEST_F(DrawPointTest, FizzleSpeedStaysWithinItsBoundBothWaysAndStartsTheCooldown) {
  bow.script->FizzleSpeed = 10;
  bow.script->Cooldown = 0.7f;
  bool forward = false, backward = false;
  Random::Seed(3);
  for (int shot = 0; shot < 40; ++shot) {
    if (!bow.script->drawingBow) bow.script->BeginBowDraw();
    GameObject* arrow = bow.script->currentArrow.get();
    bow.script->FireArrow(true);
    EXPECT_EQ(bow.script->cooldownTimer, 0.7f);
    Vec2 v = arrow->GetComponent<Rigidbody2D>()->velocity();
    // Along the shaft only; the sign says forward (+x) or backward.
    EXPECT_NEAR(v.y, 0, 1e-4f);
    EXPECT_LE(std::fabs(v.x), 10.f + 1e-4f);
    forward |= v.x > 1;
    backward |= v.x < -1;
  }
  EXPECT_TRUE(forward);
  EXPECT_TRUE(backward);
}

TEST_F(DrawPointTest, StringIsBentWhileDrawingAndStraightAfter) {
  bow.script->drawPosX = -1.5f;
  bow.script->fireRate = 0;
  world.Frame(kFrame);  // a drawing frame
  auto* upper = bow.string->Child(0)->GetComponent<LineRenderer>();
  auto* lower = bow.string->Child(1)->GetComponent<LineRenderer>();
  EXPECT_TRUE(lower->gameObject()->activeSelf());
  EXPECT_NEAR(upper->GetPosition(0).y, 1, 1e-5f);
  EXPECT_NEAR(upper->GetPosition(1).x, -1.5f, 1e-5f);
  EXPECT_NEAR(lower->GetPosition(0).x, -1.5f, 1e-5f);
  EXPECT_NEAR(lower->GetPosition(1).y, -1, 1e-5f);
  bow.script->FireArrow(false);
  EXPECT_FALSE(lower->gameObject()->activeSelf());
  EXPECT_NEAR(upper->GetPosition(1).y, -1, 1e-5f);
  EXPECT_NEAR(upper->GetPosition(1).x, 0, 1e-5f);
}

TEST_F(DrawPointTest, ClipsPlayOnTheBowsSourceAndEmptyListsPlayNothing) {
  auto* src = bow.bow->GetComponent<AudioSource>();
  int before = src->playCount();
  bow.script->FireArrow(false);  // no clips
  EXPECT_EQ(src->playCount(), before);
  bow.script->KnockClips = {Clip("k1"), Clip("k2")};
  bow.script->BeginBowDraw();
  EXPECT_EQ(src->playCount(), before + 1);
  EXPECT_TRUE(src->lastClip()->name == "k1" || src->lastClip()->name == "k2");
}
