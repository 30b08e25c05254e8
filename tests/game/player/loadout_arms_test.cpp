/*
 * Checks what the stored arrow kind does to the bow and the stamina cost, then how the archer's
 * shoulders and left arm follow their targets. The loadout tests store playerArrowSet before the
 * duel scene is loaded, because the loadout is applied as the scene comes up, and read the results
 * through Refs. The arm tests build small worlds by hand, turn an arm or the bow shaft, step
 * frames and compare the result with the easing formula worked out in the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/storage/settings.h"
#include "game/player/shoulder_control.h"
#include "player_fixture.h"

using namespace player_fixture;
using eng::GameObject;
using eng::Vec2;

namespace {

struct LoadedDuel {
  eng::World w;
  Refs r;
  explicit LoadedDuel(PlayerValues v = {}) {
    // The builder's own Refs are dropped here, so the pointers are collected with Lookup once the
    // scene is loaded. The values are captured by copy because the builder outlives the
    // constructor's argument.
    w.RegisterScene("MainScreen", [v](eng::World& world) { BuildDuel(world, v); });
    w.LoadSceneNow("MainScreen");
    r = Lookup(w);
    w.Frame(kFrame);
  }
};

}  // namespace

TEST(ArrowLoadout, KindTable) {
  struct Row {
    int kind;
    float staminaNeed, fireSpeed, anchorX;
  };
  // Columns are kind, stamina need, fire speed and anchor x. For kind 1 the anchor placed by the
  // fixture at (0.5, 0.35, 0.25) must end at (2.05, 0.35, 0).
  const Row rows[] = {{0, 1, 27, 1}, {1, 2.4f, 32, 2.05f}, {2, 1.5f, 24, 1.5f}, {3, 2.6f, 25, 1.63f}};
  for (const Row& row : rows) {
    eng::Settings::UseMemoryOnly();
    eng::Settings::SetInt("playerArrowSet", row.kind);
    LoadedDuel d;
    SCOPED_TRACE("kind " + std::to_string(row.kind));
    EXPECT_EQ(d.r.arrowSet->x, row.kind);
    EXPECT_FLOAT_EQ(d.r.stats->staminaNeed, row.staminaNeed);
    EXPECT_FLOAT_EQ(d.r.bow->FireSpeed, row.fireSpeed);
    // Bow and vitals must hold the same template, or the damage bonus would go to an arrow that is
    // not the one shot.
    EXPECT_EQ(d.r.bow->Arrow.get(), d.r.arrows[row.kind]);
    EXPECT_EQ(d.r.stats->arrow.get(), d.r.arrows[row.kind]);
    // x replaced, y kept as placed, depth 0.
    EXPECT_EQ(d.r.maxDrawAnchor->localPosition(), (eng::Vec3{row.anchorX, 0.35f, 0}));
  }
}

TEST(ArrowLoadout, StoredKindOutOfRangeIsClamped) {
  // Pairs of stored and expected kind: 4 and 99 come down to 3, and -1 goes up to 0. The kept x
  // must show the clamped kind too, not just the values derived from it.
  for (auto [stored, kind] : {std::pair{4, 3}, std::pair{99, 3}, std::pair{-1, 0}}) {
    eng::Settings::UseMemoryOnly();
    eng::Settings::SetInt("playerArrowSet", stored);
    LoadedDuel d;
    EXPECT_EQ(d.r.arrowSet->x, kind) << stored;
    EXPECT_FLOAT_EQ(d.r.bow->FireSpeed, game::PlayerArrowSet::kKindTable[kind].fireSpeed) << stored;
    EXPECT_EQ(d.r.bow->Arrow.get(), d.r.arrows[kind]) << stored;
  }
}

TEST(ArrowLoadout, ShortTemplateListFallsBackToItsLastEntry) {
  eng::Settings::UseMemoryOnly();
  eng::Settings::SetInt("playerArrowSet", 3);
  PlayerValues v;
  // Two templates have indexes 0 and 1, so kind 3 takes the arrow at index 1 but keeps kind 3's
  // numbers.
  v.arrowTemplates = 2;
  LoadedDuel d(v);
  EXPECT_EQ(d.r.bow->Arrow.get(), d.r.arrows[1]);
  EXPECT_FLOAT_EQ(d.r.bow->FireSpeed, 25);  // the kind's handling still applies
  EXPECT_FLOAT_EQ(d.r.stats->staminaNeed, 2.6f);
}

namespace {

// Shoulders, targets, upper arms and the left fist's hinge of one archer.
struct ArmScene {
  eng::World w;
  GameObject *targetL, *targetR, *shoulderL, *shoulderR, *armL, *armR, *fist;
  eng::HingeJoint2D* hinge;
  game::ShoulderControl* sc;
  ArmScene() {
    GameObject* root = w.CreateObject("archer");
    // Held inactive while the links are set, so that ShoulderControl does not start with empty
    // references.
    root->SetActive(false);
    targetL = w.CreateObject("targetLeft", root);
    targetL->SetPosition(eng::Vec3{-1, 2, 0});
    targetR = w.CreateObject("targetRight", root);
    targetR->SetPosition(eng::Vec3{1, 2, 0});
    shoulderL = w.CreateObject("shoulderLeft", root);
    // The shoulders start at depths 1.5 and -2 so that the reset to 0 can be seen.
    shoulderL->SetPosition(eng::Vec3{-3, 0, 1.5f});
    shoulderR = w.CreateObject("shoulderRight", root);
    shoulderR->SetPosition(eng::Vec3{3, 0, -2});
    armL = w.CreateObject("handLeft (0)", root);
    armR = w.CreateObject("handRight (0)", root);
    fist = w.CreateObject("fistLeft", root);
    auto* rb = fist->AddComponent<eng::Rigidbody2D>();
    // A kinematic body is not moved by forces, so the fist stays put whatever the hinge's anchor
    // does.
    rb->SetBodyType(eng::BodyType::Kinematic);
    hinge = fist->AddComponent<eng::HingeJoint2D>();
    hinge->SetConnectedAnchor({0.5f, 0.4f});
    sc = root->AddComponent<game::ShoulderControl>();
    sc->targetLeft = targetL;
    sc->targetRight = targetR;
    sc->shoulderLeft = shoulderL;
    sc->shoulderRight = shoulderR;
    sc->handLeft0 = armL;
    sc->handRight0 = armR;
    sc->fistLeftHinJo = hinge;
    root->SetActive(true);
  }
  Vec2 Anchor() const { return hinge->connectedAnchor(); }
};

void ExpectNear(Vec2 got, Vec2 want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

}  // namespace

TEST(ShoulderControl, NormalPoseEasesShouldersAndResetsDepth) {
  ArmScene s;
  s.w.Frame(kFrame);  // start: stores the anchor, first easing step
  EXPECT_EQ(s.sc->startConnAnchHandLeft20, (Vec2{0.5f, 0.4f}));
  // Shoulders ease at 3 per second, a factor of 0.05 for this frame. The left one goes from (-3,
  // 0) towards (-1, 2) and reaches (-2.9, 0.1).
  const float t = 3 * kFrame;
  ExpectNear(s.shoulderL->position().xy(), Vec2{-3, 0} + (Vec2{-1, 2} - Vec2{-3, 0}) * t);
  ExpectNear(s.shoulderR->position().xy(), Vec2{3, 0} + (Vec2{1, 2} - Vec2{3, 0}) * t);
  EXPECT_FLOAT_EQ(s.shoulderL->position().z, 0);
  EXPECT_FLOAT_EQ(s.shoulderR->position().z, 0);
  ExpectNear(s.Anchor(), {0.5f, 0.4f});
}

TEST(ShoulderControl, CrossedTestIsStrict) {
  struct Row {
    bool left;   // which arm is turned
    float sign;  // left arm crossed below -var_demo, right arm above +var_demo
    bool beyond;
  };
  for (const Row& row : {Row{true, -1, false}, Row{true, -1, true}, Row{false, 1, false}, Row{false, 1, true}}) {
    SCOPED_TRACE(std::string(row.left ? "left" : "right") + (row.beyond ? " beyond" : " exactly at"));
    ArmScene s;
    GameObject* arm = row.left ? s.armL : s.armR;
    // The quaternion z of a turn is the sine of half its angle: 106.26 degrees gives about 0.8,
    // and 107 degrees about 0.804, just past the threshold.
    arm->SetLocalRotation(row.sign * 106.26f);
    // The threshold made exactly equal to the arm's quaternion z.
    s.sc->var_demo = std::fabs(arm->localQuatZ());
    if (row.beyond) arm->SetLocalRotation(row.sign * 107);
    EXPECT_EQ(s.sc->Crossed(), row.beyond);
    s.w.Frame(kFrame);
    const float t = 3 * kFrame;
    // Crossed arms swap the targets, so the left shoulder then heads for the right one.
    const Vec2 goalL = row.beyond ? Vec2{1, 2} : Vec2{-1, 2};
    ExpectNear(s.shoulderL->position().xy(), Vec2{-3, 0} + (goalL - Vec2{-3, 0}) * t);
  }
}

TEST(ShoulderControl, LongFrameSnapsShouldersAnchorGlidesSlower) {
  ArmScene s;
  s.w.Frame(kFrame);
  s.armR->SetLocalRotation(150);  // crossed
  // A third of a second gives the shoulders a factor of 3 * 1/3 = 1, but the anchor only 1/3: its
  // y goes from 0.4 to about 0.133.
  s.w.Frame(1.f / 3);
  ExpectNear(s.shoulderL->position().xy(), {1, 2});  // swapped targets, reached at once
  ExpectNear(s.shoulderR->position().xy(), {-1, 2});
  // The anchor moved only a third of the way to the mirrored anchor (0.5, -0.4).
  ExpectNear(s.Anchor(), Vec2{0.5f, 0.4f} + (Vec2{0.5f, -0.4f} - Vec2{0.5f, 0.4f}) * (1.f / 3));
  // The frame time limit is raised so that 1.5 s arrives whole. The raw factors would be 4.5 for
  // the shoulders and 1.5 for the anchor, and both must be held at 1.
  s.w.time().maximumDeltaTime = 2;
  // Put back to its start so that the shoulder has a way to go and an overshoot would show.
  s.shoulderL->SetPosition(eng::Vec3{-3, 0, 0});
  s.w.Frame(1.5f);
  ExpectNear(s.Anchor(), {0.5f, -0.4f});
  ExpectNear(s.shoulderL->position().xy(), {1, 2});  // factors held at 1: no overshoot
  ExpectNear(s.shoulderR->position().xy(), {-1, 2});
}

TEST(ShoulderControl, PausedNothingMoves) {
  ArmScene s;
  s.w.Frame(kFrame);
  const eng::Vec3 l = s.shoulderL->position(), r = s.shoulderR->position();
  // The crossed pose gives shoulders and anchor new goals, so standing still is due to the zero
  // time scale and not to having arrived.
  s.armL->SetLocalRotation(-150);
  s.w.time().timeScale = 0;
  for (int i = 0; i < 10; ++i) s.w.Frame(kFrame);
  EXPECT_EQ(s.shoulderL->position(), l);
  EXPECT_EQ(s.shoulderR->position(), r);
  ExpectNear(s.Anchor(), {0.5f, 0.4f});
}

TEST(ShoulderControl, TornFistHingeStopsIt) {
  ArmScene s;
  s.w.Frame(kFrame);
  s.w.Destroy(s.hinge);
  s.w.Frame(kFrame);  // the joint goes at the end of this frame
  // Read after the frame in which the joint goes, because that frame may still ease the shoulders.
  // From then on the missing hinge stops the shoulders too, not just the anchor.
  const eng::Vec3 l = s.shoulderL->position();
  for (int i = 0; i < 10; ++i) s.w.Frame(kFrame);
  EXPECT_EQ(s.shoulderL->position(), l);
  EXPECT_EQ(s.sc->fistLeftHinJo.get(), nullptr);
}

TEST(HandLeft0, BlendsTheShaftAngleEachStep) {
  eng::World w;
  w.time().fixedDeltaTime = 0.02f;
  GameObject* shaft = w.CreateObject("BowShaft");
  GameObject* arm = w.CreateObject("handLeft (0)");
  auto* rb = arm->AddComponent<eng::Rigidbody2D>();
  rb->SetGravityScale(0);
  auto* follow = arm->AddComponent<game::HandLeft0>();
  follow->bowShaftTran = shaft;
  follow->handLeft0Rigi = rb;

  shaft->SetRotation(90);
  w.Frame(0.02f);  // one physics step
  EXPECT_FLOAT_EQ(follow->z, 90);
  // The old angle keeps a share equal to the step time: 90 + (0 - 90) * 0.02 = 88.2, so one step
  // covers 98 percent of the way.
  EXPECT_NEAR(follow->x, 90 + (0 - 90) * 0.02f, 1e-4);  // nearly the new angle
  w.Frame(0.02f);
  EXPECT_NEAR(arm->rotation(), follow->x + 0, 0.5f);  // turned by the physics step

  // No wrapping: from just under 360 to just over 0 the arm is off for one step.
  shaft->SetRotation(359);
  // Three steps shrink the remaining gap by 0.02 each time, which leaves x practically at 359.
  for (int i = 0; i < 3; ++i) w.Frame(0.02f);
  shaft->SetRotation(361);  // reads as 1 degree
  const float before = follow->x;
  w.Frame(0.02f);
  EXPECT_FLOAT_EQ(follow->z, 1);
  // The blend takes the long way round: 1 + (359 - 1) * 0.02 is about 8.16 degrees instead of a
  // value near 0.
  EXPECT_NEAR(follow->x, 1 + (before - 1) * 0.02f, 1e-3);
}

TEST(HandLeft0, RemovedArmFollowerLeavesTheArm) {
  eng::World w;
  GameObject* shaft = w.CreateObject("BowShaft");
  GameObject* arm = w.CreateObject("handLeft (0)");
  auto* rb = arm->AddComponent<eng::Rigidbody2D>();
  rb->SetGravityScale(0);
  auto* follow = arm->AddComponent<game::HandLeft0>();
  follow->bowShaftTran = shaft;
  follow->handLeft0Rigi = rb;
  w.Frame(0.02f);
  w.Destroy(follow);
  // This frame lets the removal take effect before the shaft turns; after it, ten steps must leave
  // the arm at 0.
  w.Frame(0.02f);
  shaft->SetRotation(120);
  for (int i = 0; i < 10; ++i) w.Frame(0.02f);
  EXPECT_NEAR(arm->rotation(), 0, 1e-3);
}
