// Rigid bodies: type switches, mass, moves, pose write-back, activation.
#include <limits>

#include "physics_fixture.h"

namespace physics_test {
namespace {

TEST_F(PhysicsTest, StaticAndBackToDynamicClearsVelocityAndPendingForces) {
  Physics2D::SetGravity({0, 0});
  GameObject* box = Box("box", {0, 0}, {1, 1});
  Rigidbody2D* rb = Body(box);
  rb->SetVelocity({5, 3});
  Run(0.1f);
  rb->AddForce({1000, 0});
  rb->SetBodyType(BodyType::Static);
  rb->SetBodyType(BodyType::Dynamic);
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));
  float x = box->position().x;
  Run(0.2f);
  EXPECT_FLOAT_EQ(box->position().x, x);  // the force went with the switch
}

TEST_F(PhysicsTest, KinematicToDynamicKeepsTheVelocityGiven) {
  Physics2D::SetGravity({0, 0});
  GameObject* box = Box("box", {0, 0}, {1, 1}, BodyType::Kinematic);
  Rigidbody2D* rb = Body(box);
  rb->SetBodyType(BodyType::Dynamic);
  rb->SetVelocity({10, 0});
  Run(0.5f);
  EXPECT_NEAR(box->position().x, 5, 0.05f);
  EXPECT_NEAR(rb->velocity().x, 10, 1e-4f);
}

struct MassCase {
  float set, expect;
};

class MassClamp : public PhysicsTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(MassClamp, MassIsKeptInRangeAndReachesBox2D) {
  GameObject* box = Box("box", {0, 0}, {1, 1});
  Body(box)->SetMass(3);
  Body(box)->SetMass(GetParam().set);
  EXPECT_FLOAT_EQ(Body(box)->mass(), GetParam().expect);
  EXPECT_FLOAT_EQ(Body(box)->box2d()->GetMass(), GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Values, MassClamp,
                         ::testing::Values(MassCase{0.01f, 0.01f}, MassCase{100, 100}, MassCase{40, 40},
                                           MassCase{0, 0.0001f}, MassCase{-5, 0.0001f}, MassCase{1e9f, 1e6f},
                                           MassCase{std::nanf(""), 3}));

// The range of masses the game hands over rests and holds together: a very light
// part on a hinge above a heavy one, and a heavy part hanging from one a hundred
// times lighter (Box2D lets a hanging joint stretch beyond about 300 to 1).
TEST_F(PhysicsTest, MassesFromAHundredthToAHundredRestAndHoldTogether) {
  Block("ground", {0, -0.5f}, {40, 1});
  const float masses[] = {0.01f, 0.1f, 1, 10, 100};
  std::vector<GameObject*> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(Box("box", {-10.f + 2 * i, 0.5f}, {1, 1}, BodyType::Dynamic, masses[i]));
  GameObject* heavyLow = Box("heavyLow", {6, 0.5f}, {0.4f, 1}, BodyType::Dynamic, 100);
  GameObject* lightHigh = Box("lightHigh", {6, 1.5f}, {0.4f, 1}, BodyType::Dynamic, 0.01f);
  lightHigh->AddComponent<HingeJoint2D>()->SetConnectedBody(Body(heavyLow));
  GameObject* heavyHung = Box("heavyHung", {12, 2}, {0.4f, 1}, BodyType::Dynamic, 100);
  GameObject* lightHolder = Box("lightHolder", {12, 3}, {0.4f, 1}, BodyType::Dynamic, 1);
  heavyHung->AddComponent<HingeJoint2D>()->SetConnectedBody(Body(lightHolder));
  lightHolder->AddComponent<HingeJoint2D>()->SetAnchor({0, 0.5f});  // held at the world
  Run(3);
  for (GameObject* b : boxes) EXPECT_NEAR(b->position().y, 0.5f, 0.02f) << Body(b)->mass();
  EXPECT_NEAR(Distance(heavyLow->position().xy(), lightHigh->position().xy()), 1, 0.02f);
  EXPECT_NEAR(Distance(heavyHung->position().xy(), lightHolder->position().xy()), 1, 0.05f);
  EXPECT_NEAR(lightHolder->position().y, 3, 0.05f);
}

TEST_F(PhysicsTest, MassCentreComesFromTheCollidersNotTheirMass) {
  GameObject* o = world.CreateObject("lever");
  auto* rb = o->AddComponent<Rigidbody2D>();
  auto* a = o->AddComponent<BoxCollider2D>();
  a->SetSize({1, 1});
  a->SetOffset({-1, 0});
  auto* b = o->AddComponent<BoxCollider2D>();
  b->SetSize({1, 1});
  b->SetOffset({2, 0});
  b->SetDensity(3);  // three times the share of a
  rb->SetMass(8);
  EXPECT_NEAR(rb->box2d()->GetLocalCenter().x, (-1 * 1 + 2 * 3) / 4.f, 1e-4f);
  EXPECT_FLOAT_EQ(rb->box2d()->GetMass(), 8);
  auto* trigger = o->AddComponent<CircleCollider2D>();
  trigger->SetOffset({-5, 0});
  trigger->SetTrigger(true);  // a trigger never moves the centre
  EXPECT_NEAR(rb->box2d()->GetLocalCenter().x, 1.25f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovesReachTheTargetAtTheNextStepAndStop) {
  GameObject* o = Box("k", {0, 0}, {1, 1}, BodyType::Kinematic);
  Rigidbody2D* rb = Body(o);
  rb->MovePosition({1, 2});
  rb->MoveRotation(350);  // the short way: ten degrees clockwise
  uint64_t before = steps();
  while (steps() == before) world.Frame(kFrame);
  EXPECT_NEAR(o->position().x, 1, 1e-4f);
  EXPECT_NEAR(o->position().y, 2, 1e-4f);
  EXPECT_NEAR(o->rotation(), -10, 1e-3f);
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));
  Run(0.2f);
  EXPECT_NEAR(o->position().x, 1, 1e-4f);
}

// A move Box2D can make in one step is made by velocity for that step; the
// velocity must be taken back afterwards or the body sails on past its target.
TEST_F(PhysicsTest, KinematicMoveWithinOneStepReachEndsAtTheTargetAtRest) {
  Physics2D::SetGravity({0, 0});
  GameObject* o = Box("k", {0, 0}, {1, 1}, BodyType::Kinematic);
  Rigidbody2D* rb = Body(o);
  rb->MovePosition({0.5f, -0.3f});
  rb->MoveRotation(20);
  uint64_t before = steps();
  while (steps() == before) world.Frame(kFrame);
  EXPECT_NEAR(o->position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(o->position().y, -0.3f, 1e-4f);
  EXPECT_NEAR(o->rotation(), 20, 1e-3f);
  EXPECT_EQ(rb->velocity(), Vec2(0, 0));
  EXPECT_EQ(rb->angularVelocity(), 0.f);
  Run(0.3f);
  EXPECT_NEAR(o->position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(o->position().y, -0.3f, 1e-4f);
  EXPECT_NEAR(o->rotation(), 20, 1e-3f);
}

TEST_F(PhysicsTest, MoveRotationTurnsADynamicBodyAndCollisionsStillAct) {
  Physics2D::SetGravity({0, 0});
  GameObject* arm = Box("arm", {0, 0}, {2, 0.2f});
  auto* pin = arm->AddComponent<HingeJoint2D>();  // turning about its middle
  (void)pin;
  for (int i = 0; i < 30; ++i) {  // 0.5 s of steps toward 90 degrees
    Body(arm)->MoveRotation(90);
    world.Frame(kFrame);
  }
  EXPECT_NEAR(arm->rotation(), 90, 1);

  GameObject* wall = Box("wall", {0.5f, 0.6f}, {0.2f, 0.2f}, BodyType::Static);  // in the way back
  (void)wall;
  for (int i = 0; i < 30; ++i) {  // turning back a little every step, as an arm follows a bow
    Body(arm)->MoveRotation(90 - 3.f * i);
    world.Frame(kFrame);
  }
  EXPECT_GT(arm->rotation(), 45);  // stopped by the wall
}

// Nested bodies: each object ends each step exactly where its body is.
TEST_F(PhysicsTest, PosesAreWrittenBackParentsFirst) {
  Block("ground", {0, -0.5f}, {20, 1});
  GameObject* root = Box("root", {0, 3}, {1, 1});
  GameObject* child = Box("child", {1.5f, 3.5f}, {1, 0.4f}, BodyType::Dynamic, 1, root);
  child->AddComponent<HingeJoint2D>()->SetConnectedBody(Body(root));
  GameObject* grandchild = Box("grandchild", {2.5f, 3.5f}, {0.5f, 0.5f}, BodyType::Dynamic, 1, child);
  grandchild->AddComponent<FixedJoint2D>()->SetConnectedBody(Body(child));
  for (int i = 0; i < 90; ++i) {
    world.Frame(kFrame);
    for (GameObject* o : {root, child, grandchild}) {
      EXPECT_NEAR(o->position().x, Body(o)->position().x, 1e-4f) << o->name;
      EXPECT_NEAR(o->position().y, Body(o)->position().y, 1e-4f) << o->name;
      EXPECT_NEAR(o->rotation(), Body(o)->rotation(), 1e-3f) << o->name;
    }
  }
  EXPECT_LT(root->position().y, 1);  // they did fall
}

TEST_F(PhysicsTest, MovingAnObjectTeleportsItsBodyAndTheBodiesBelow) {
  Physics2D::SetGravity({0, 0});
  GameObject* root = world.CreateObject("figure");  // no body: a figure root
  GameObject* a = Box("a", {0, 0}, {1, 1}, BodyType::Dynamic, 1, root);
  GameObject* b = Box("b", {2, 0}, {1, 1}, BodyType::Dynamic, 1, root);
  Run(0.1f);
  root->SetPosition(Vec2{10, 5});
  Run(0.1f);
  EXPECT_NEAR(Body(a)->position().x, 10, 1e-4f);
  EXPECT_NEAR(Body(b)->position().x, 12, 1e-4f);
  EXPECT_NEAR(Body(b)->position().y, 5, 1e-4f);
}

// A body that does not move keeps its object where it is even when the object
// above it moves every step (its local pose changes while its body's does not),
// and a still body under a still parent is left alone and stays put.
TEST_F(PhysicsTest, AStillBodyUnderAMovingOneKeepsItsOwnPlace) {
  Physics2D::SetGravity({0, -10});
  GameObject* falling = Box("falling", {0, 10}, {1, 1});
  GameObject* still = Box("still", {3, 10}, {0.5f, 0.5f}, BodyType::Kinematic, 1, falling);
  GameObject* resting = Box("resting", {-3, 2}, {0.5f, 0.5f}, BodyType::Kinematic);
  GameObject* child = Box("child", {-3, 4}, {0.5f, 0.5f}, BodyType::Kinematic, 1, resting);
  for (int i = 0; i < 30; ++i) {
    Run(1.f / 60);
    const float y = falling->position().y;
    SCOPED_TRACE("frame " + std::to_string(i) + ", the falling body at " + std::to_string(y));
    EXPECT_NEAR(still->position().x, 3, 1e-4f);
    EXPECT_NEAR(still->position().y, 10, 1e-4f);
    EXPECT_NEAR(still->localPosition().y, 10 - y, 1e-4f);
    EXPECT_EQ(resting->position(), Vec3(-3, 2, 0));
    EXPECT_NEAR(child->position().y, 4, 1e-6f);
  }
  EXPECT_LT(falling->position().y, 9) << "the parent fell";
}

TEST_F(PhysicsTest, DeactivatingTakesBodiesOutAndReactivatingRestoresThem) {
  Physics2D::SetGravity({0, 0});
  GameObject* mover = Box("mover", {0, 0}, {1, 1});
  Body(mover)->SetVelocity({2, 0});
  GameObject* pendulum = Box("pendulum", {5, 0}, {0.2f, 0.2f});
  auto* hinge = pendulum->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({0, 1});
  Run(0.5f);
  Vec2 anchorBefore = hinge->connectedAnchor();

  mover->SetActive(false);
  pendulum->SetActive(false);
  GameObject* probe = Box("probe", {1, 3}, {0.5f, 0.5f});  // passes where the mover sits
  Body(probe)->SetVelocity({0, -20});
  Run(0.5f);
  EXPECT_LT(probe->position().y, -4);          // nothing there to hit
  EXPECT_NEAR(mover->position().x, 1, 0.05f);  // held still while away

  mover->SetActive(true);
  pendulum->SetActive(true);
  Run(0.5f);
  EXPECT_NEAR(mover->position().x, 2, 0.05f);  // its velocity came back with it
  EXPECT_NEAR(Body(mover)->velocity().x, 2, 1e-3f);
  EXPECT_EQ(hinge->connectedAnchor(), anchorBefore);
  Body(pendulum)->SetVelocity({0, -3});
  Run(0.5f);
  EXPECT_NEAR(Distance(pendulum->position().xy(), anchorBefore), 1, 0.02f);  // the joint holds again
}

TEST_F(PhysicsTest, ADisabledBodyIsOutOfTheSimulationUntilEnabled) {
  GameObject* box = Box("box", {0, 5}, {1, 1});
  Body(box)->enabled = false;  // written directly: noticed before the next step
  GameObject* probe = Box("probe", {0, 8}, {0.5f, 0.5f});
  Run(2);
  EXPECT_FLOAT_EQ(box->position().y, 5);  // held still
  EXPECT_LT(probe->position().y, 0);      // and nothing to land on
  Body(box)->enabled = true;
  Run(0.5f);
  EXPECT_LT(box->position().y, 4);
}

TEST_F(PhysicsTest, SettingsMadeBeforeActivationApplyWhenTheBodyIsMade) {
  GameObject* tmpl = world.CreateObject("template");
  tmpl->SetActive(false);
  auto* rb = tmpl->AddComponent<Rigidbody2D>();
  rb->SetBodyType(BodyType::Kinematic);
  rb->SetMass(3);
  rb->SetLinearDamping(0.5f);
  rb->SetBullet(true);
  tmpl->AddComponent<CircleCollider2D>()->SetRadius(0.2f);
  EXPECT_EQ(rb->box2d(), nullptr);

  GameObject* clone = world.Instantiate(tmpl, {4, 1, 0}, 30);
  Rigidbody2D* crb = Body(clone);
  crb->SetVelocity({1, 0});
  EXPECT_EQ(crb->box2d(), nullptr);  // a clone of an inactive template waits too
  clone->SetActive(true);
  ASSERT_NE(crb->box2d(), nullptr);
  EXPECT_EQ(crb->box2d()->GetType(), b2_kinematicBody);
  EXPECT_TRUE(crb->box2d()->IsBullet());
  EXPECT_FLOAT_EQ(crb->box2d()->GetLinearDamping(), 0.5f);
  EXPECT_NEAR(crb->position().x, 4, 1e-5f);
  EXPECT_NEAR(crb->rotation(), 30, 1e-4f);
  EXPECT_EQ(crb->velocity(), Vec2(1, 0));
  crb->SetBodyType(BodyType::Dynamic);
  EXPECT_FLOAT_EQ(crb->box2d()->GetMass(), 3);
  EXPECT_EQ(rb->box2d(), nullptr);  // the template never got a body
}

TEST_F(PhysicsTest, TimeScaleZeroStopsTheSteps) {
  GameObject* box = Box("box", {0, 5}, {1, 1});
  Run(0.2f);
  float y = box->position().y;
  Time::SetScale(0);
  Run(0.5f);
  EXPECT_EQ(box->position().y, y);
  Time::SetScale(1);
  Run(0.2f);
  EXPECT_LT(box->position().y, y);
}

// Every vector setter refuses NaN and both infinities in either component: the
// value before stays, and the simulation goes on with finite numbers.
TEST_F(PhysicsTest, NonFiniteVectorsAreRefusedEverywhere) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const Vec2 bad[] = {{nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {-inf, inf}};
  Physics2D::SetGravity({0, -9.81f});
  GameObject* o = Box("b", {0, 2}, {1, 1});
  Rigidbody2D* rb = Body(o);
  auto* box = o->GetComponent<BoxCollider2D>();
  auto* hinge = o->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({0.25f, 0});
  hinge->SetConnectedAnchor({0, 2});
  world.Frame(kFrame);
  for (Vec2 v : bad) {
    SCOPED_TRACE(testing::Message() << v.x << "," << v.y);
    Physics2D::SetGravity(v);
    EXPECT_EQ(Physics2D::gravity(), Vec2(0, -9.81f));
    box->SetOffset(v);
    EXPECT_EQ(box->offset(), Vec2(0, 0));
    box->SetSize(v);
    EXPECT_EQ(box->size(), Vec2(1, 1));
    hinge->SetAnchor(v);
    EXPECT_EQ(hinge->anchor(), Vec2(0.25f, 0));
    hinge->SetConnectedAnchor(v);
    EXPECT_EQ(hinge->connectedAnchor(), Vec2(0, 2));
    rb->SetVelocity(v);
    rb->AddForce(v);
    rb->AddImpulse(v);
    rb->MovePosition(v);
    Run(0.1f);
    EXPECT_TRUE(IsFinite(o->position().xy())) << "a bad value reached Box2D";
    EXPECT_TRUE(IsFinite(rb->velocity()));
  }
}

// Box2D's profiling clock is replaced for the process (physics_world.cpp): a pile
// of boxes settling on a block, stepped a second, shows no time in any profile
// field. With Box2D's own timer each step reads tens of microseconds.
TEST_F(PhysicsTest, BoxTwoDsProfilingTimersAreNoOps) {
  Block("floor", {0, -1}, {40, 1});
  for (int i = 0; i < 60; ++i)
    Box("box " + std::to_string(i), {-15.f + (i % 20) * 1.5f, 1.f + (i / 20) * 1.2f}, {1, 1});
  double total = 0;
  for (int i = 0; i < 50; ++i) {
    Run(0.02f);
    const b2Profile& p = physics().box2d().GetProfile();
    total += p.step + p.collide + p.solve + p.solveInit + p.solveVelocity + p.solvePosition + p.broadphase + p.solveTOI;
  }
  EXPECT_GT(physics().box2d().GetContactCount(), 20) << "the boxes rest on the floor and on each other";
  EXPECT_EQ(total, 0.0) << "Box2D's timers read the clock in every step";
}

}  // namespace
}  // namespace physics_test
