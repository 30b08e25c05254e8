// Hinge and fixed joints: breaking, a partner that goes away, anchors, limits,
// friction, enable and disable.
#include "physics_fixture.h"

namespace physics_test {
namespace {

enum class Kind { Hinge, Fixed };

// A weight hangs from a joint to the world; its weight is the load on the joint.
struct BreakCase {
  const char* name;
  Kind kind;
  float breakShare;  // break force as a share of the weight
  bool breaks;
};

class JointBreak : public PhysicsTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreak, BreaksOnlyAboveItsBreakForce) {
  const BreakCase& c = GetParam();
  const float mass = 4, weight = mass * 9.81f;
  GameObject* weightObj = Box("weight", {0, 5}, {0.5f, 0.5f}, BodyType::Dynamic, mass);
  Joint2D* joint = nullptr;
  if (c.kind == Kind::Hinge) {
    auto* h = weightObj->AddComponent<HingeJoint2D>();
    h->SetAnchor({0, 0.25f});
    joint = h;
  } else {
    joint = weightObj->AddComponent<FixedJoint2D>();
  }
  joint->SetBreakForce(weight * c.breakShare);
  Ref<Joint2D> link(joint);
  Run(1);
  if (c.breaks) {
    EXPECT_FALSE(link);                       // removed: the link reads empty
    EXPECT_LT(weightObj->position().y, 2.f);  // and the weight fell
  } else {
    ASSERT_TRUE(link);
    EXPECT_NEAR(weightObj->position().y, 5.f, 0.05f);
    EXPECT_NEAR(link->reactionForce().Length(), weight, weight * 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JointBreak,
                         ::testing::Values(BreakCase{"HingeBelowLoad", Kind::Hinge, 0.5f, true},
                                           BreakCase{"HingeAboveLoad", Kind::Hinge, 1.5f, false},
                                           BreakCase{"FixedBelowLoad", Kind::Fixed, 0.5f, true},
                                           BreakCase{"FixedAboveLoad", Kind::Fixed, 1.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, APulledHingeBreaksWhenThePullRises) {
  GameObject* anchor = Box("anchor", {0, 5}, {0.5f, 0.5f}, BodyType::Static);
  GameObject* part = Box("part", {0, 4}, {0.3f, 1.5f}, BodyType::Dynamic, 2);
  auto* hinge = part->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({0, 0.75f});
  hinge->SetConnectedBody(Body(anchor));
  hinge->SetBreakForce(300);
  Ref<HingeJoint2D> link(hinge);
  Run(0.5f);
  ASSERT_TRUE(link);
  EXPECT_NEAR(link->reactionForce().y, 2 * 9.81f, 1.f);  // on the part, holding it up
  Body(part)->AddForce({0, -400});                       // one step of a strong pull
  Run(0.1f);
  EXPECT_FALSE(link);
  EXPECT_TRUE(anchor->GetComponent<Rigidbody2D>());
}

TEST_F(PhysicsTest, ABrokenJointStopsHoldingInTheStepItBreaks) {
  GameObject* part = Box("part", {0, 4}, {0.5f, 0.5f}, BodyType::Dynamic, 1);
  auto* hinge = part->AddComponent<HingeJoint2D>();
  Run(0.2f);
  hinge->SetBreakForce(1);
  uint64_t before = steps();
  world.Frame(0.045f);  // two steps in one frame
  EXPECT_EQ(steps() - before, 2u);
  EXPECT_LT(Body(part)->velocity().y, -0.1f);  // the second step already fell freely
}

// A joint whose partner body is destroyed reads as gone, like a broken one.
struct PartnerCase {
  const char* name;
  bool enabled;      // a disabled joint has no Box2D joint when the partner goes
  bool destroyBody;  // destroy only the partner's rigid body instead of its object
};

class PartnerGone : public PhysicsTest, public ::testing::WithParamInterface<PartnerCase> {};

TEST_P(PartnerGone, JointReadsEmptyWithoutCrashing) {
  GameObject* a = Box("a", {0, 4}, {0.5f, 0.5f});
  GameObject* b = Box("b", {0, 5}, {0.5f, 0.5f}, BodyType::Static);
  auto* hinge = a->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({0, 0.5f});
  hinge->SetConnectedBody(Body(b));
  hinge->SetEnabled(GetParam().enabled);
  Ref<HingeJoint2D> link(hinge);
  Run(0.3f);
  ASSERT_TRUE(link);
  if (GetParam().destroyBody)
    world.Destroy(Body(b));
  else
    world.Destroy(b);
  Run(0.3f);
  EXPECT_FALSE(link);
  EXPECT_EQ(a->GetComponent<HingeJoint2D>(), nullptr);
  EXPECT_LT(a->position().y, 3.7f);  // nothing holds it any more
  Run(0.3f);                         // and stepping goes on
}

INSTANTIATE_TEST_SUITE_P(Cases, PartnerGone,
                         ::testing::Values(PartnerCase{"Enabled", true, false}, PartnerCase{"Disabled", false, false},
                                           PartnerCase{"OnlyItsBody", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, DestroyingTheJointsOwnObjectLeavesThePartnerAlone) {
  GameObject* a = Box("a", {0, 4}, {0.5f, 0.5f});
  GameObject* b = Box("b", {0, 5}, {0.5f, 0.5f}, BodyType::Static);
  auto* other = b->AddComponent<HingeJoint2D>();  // b's own joint to the world
  Ref<HingeJoint2D> otherLink(other);
  auto* hinge = a->AddComponent<HingeJoint2D>();
  hinge->SetConnectedBody(Body(b));
  Run(0.2f);
  world.Destroy(a);
  Run(0.2f);
  EXPECT_TRUE(otherLink);
  EXPECT_TRUE(Body(b));
}

// --- anchors ---------------------------------------------------------------------

TEST_F(PhysicsTest, HingeAnchorIsAutoConfiguredFromThePosesAtCreation) {
  GameObject* upper = Box("upper", {1, 5}, {0.3f, 1}, BodyType::Static);
  GameObject* lower = Box("lower", {1, 4}, {0.3f, 1});
  auto* hinge = lower->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({0, 0.5f});
  hinge->SetConnectedBody(Body(upper));
  EXPECT_NEAR(hinge->connectedAnchor().x, 0, 1e-5f);  // before the build: what it will take
  EXPECT_NEAR(hinge->connectedAnchor().y, -0.5f, 1e-5f);
  Run(0.5f);
  EXPECT_NEAR(hinge->connectedAnchor().y, -0.5f, 1e-5f);
  EXPECT_NEAR(lower->position().y, 4, 0.01f);

  // Moving the anchor rebuilds the joint: the part now hangs 1 lower.
  hinge->SetConnectedAnchor({0, -1.5f});
  EXPECT_FALSE(hinge->autoConfigureConnectedAnchor());
  Run(1.5f);
  EXPECT_NEAR(lower->position().y, 3, 0.02f);
  EXPECT_NEAR(lower->position().x, 1, 0.02f);
  EXPECT_NEAR(hinge->connectedAnchor().y, -1.5f, 1e-6f);
}

TEST_F(PhysicsTest, HingeToTheWorldHoldsAWorldPoint) {
  GameObject* bob = Box("bob", {2, 0}, {0.2f, 0.2f});
  auto* hinge = bob->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({-2, 0});  // pivot at the world origin
  EXPECT_NEAR(hinge->connectedAnchor().x, 0, 1e-5f);
  Run(3);
  EXPECT_NEAR(Distance(bob->position().xy(), {0, 0}), 2.f, 0.02f);  // swings on a circle
}

// --- limits, friction, enable ------------------------------------------------------------

// A bar on a hinge to the world at its left end, horizontal, left to swing down.
GameObject* Bar(PhysicsTest* t, World& w, HingeJoint2D** hinge) {
  GameObject* bar = w.CreateObject("bar");
  bar->SetPosition(Vec2{1, 5});
  bar->AddComponent<Rigidbody2D>()->SetMass(2);
  bar->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
  *hinge = bar->AddComponent<HingeJoint2D>();
  (*hinge)->SetAnchor({-1, 0});
  return bar;
}

TEST_F(PhysicsTest, LimitsHoldTheSwingAndCanBeSwitchedOff) {
  HingeJoint2D* hinge;
  GameObject* bar = Bar(this, world, &hinge);
  hinge->SetUseLimits(true);
  hinge->SetLimits(10, -20);  // given the wrong way round: taken as -20..10
  EXPECT_FLOAT_EQ(hinge->lowerAngle(), -20);
  Run(1);
  EXPECT_NEAR(hinge->jointAngle(), -20, 2);
  EXPECT_NEAR(bar->rotation(), -20, 2);
  hinge->SetUseLimits(false);
  Run(1);
  EXPECT_LT(hinge->jointAngle(), -60);
}

struct FrictionCase {
  float torque;
  bool holds;
};

class HingeFriction : public PhysicsTest, public ::testing::WithParamInterface<FrictionCase> {};

TEST_P(HingeFriction, MotorAtRestHoldsAgainstAWeakerTorque) {
  HingeJoint2D* hinge;
  GameObject* bar = Bar(this, world, &hinge);
  hinge->SetFriction(GetParam().torque);  // gravity pulls with 2 kg x 9.81 x 1 m = 19.6 N m
  Run(1);
  if (GetParam().holds)
    EXPECT_NEAR(bar->rotation(), 0, 1);
  else
    EXPECT_LT(bar->rotation(), -30);
}

INSTANTIATE_TEST_SUITE_P(Torques, HingeFriction,
                         ::testing::Values(FrictionCase{0, false}, FrictionCase{10, false}, FrictionCase{40, true}));

TEST_F(PhysicsTest, ADisabledHingeHasNoJointAndComesBackWhenEnabled) {
  HingeJoint2D* hinge;
  GameObject* bar = Bar(this, world, &hinge);
  hinge->SetEnabled(false);
  Run(0.5f);
  EXPECT_LT(bar->position().y, 4);
  EXPECT_EQ(hinge->reactionForce().Length(), 0.f);

  bar->SetPosition(Vec2{1, 5});
  bar->SetRotation(0);
  Body(bar)->SetVelocity({0, 0});
  hinge->enabled = true;  // written directly: noticed before the next step
  Run(2);
  EXPECT_NEAR(Distance(bar->TransformPoint({-1, 0}), {0, 5}), 0, 0.02f);
  EXPECT_GT(hinge->reactionForce().Length(), 1.f);
}

}  // namespace
}  // namespace physics_test
