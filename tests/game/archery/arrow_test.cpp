/*
 * Checks the timed life of one arrow after launch: the layer change, the release of the tail
 * hinge, the kindling and flame of a fire arrow, removal far below the scene, and the collider
 * shutdown after a joint breaks. The fixture builds the arrow on the bow layer and runs one frame,
 * Launch frees the bodies and starts the timers, and RunFor steps the world to just before or
 * after each due time.
 */
#include <gtest/gtest.h>

#include "archery_fixture.h"

using namespace eng;
using namespace archerytest;

namespace {

// One arrow, active and on the bow's layer, held still (gravity off) so that
// only the arrow's own timers change it.
class ArrowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics2D::SetGravity({0, 0});
    parts = BuildArrow(world, "arrow", game::kLayerPlayerArrowOnBow, true);
    world.Frame(kFrame);
  }
  void TearDown() override { Physics2D::SetGravity({0, -9.81f}); }
  // The bodies must turn dynamic as well, since the arrow is built held still and ArrowLaunch is
  // called here without the bow.
  void Launch() {
    for (auto* o : {parts.root, parts.head, parts.tail}) o->GetComponent<Rigidbody2D>()->SetBodyType(BodyType::Dynamic);
    parts.arrow->ArrowLaunch();
  }
  int Layer(GameObject* o) { return o->layer(); }
  World world;
  ArrowParts parts;
};

}  // namespace

TEST_F(ArrowTest, LayerChangeActsOnlyAfterLaunch) {
  // The check object is destroyed during the test, so its end is observed through a Ref.
  Ref<GameObject> check = parts.check;
  auto* checkBox = parts.check->GetComponent<game::ArrowCheckBox>();
  parts.arrow->LayerChange();
  checkBox->OnTriggerExit(parts.root);  // still on the bow
  world.Frame(kFrame);
  EXPECT_EQ(parts.root->layer(), game::kLayerPlayerArrowOnBow);
  EXPECT_EQ(parts.head->layer(), game::kLayerPlayerArrowOnBow);
  EXPECT_TRUE(check);

  Launch();
  // The first 0.05 s stops short of the 0.075 s timer and the next 0.05 s passes it, which
  // brackets the change.
  RunFor(world, 0.05f);
  EXPECT_EQ(parts.head->layer(), game::kLayerPlayerArrowOnBow) << "0.075 s not yet over";
  RunFor(world, 0.05f);
  for (auto* o : {parts.root, parts.head, parts.tail}) EXPECT_EQ(o->layer(), game::kLayerDefault);
  EXPECT_FALSE(check);
}

// The trigger exit moves the pieces to the default layer within the call itself, while the check
// object goes by the end of the next frame. The timer still fires afterwards and must cope with
// that object being gone.
TEST_F(ArrowTest, ColliderLeavingTheCheckTriggerAfterLaunchWinsOverTheTimer) {
  Ref<GameObject> check = parts.check;
  Launch();
  parts.check->GetComponent<game::ArrowCheckBox>()->OnTriggerExit(parts.root);
  EXPECT_EQ(parts.tail->layer(), game::kLayerDefault);
  world.Frame(kFrame);
  EXPECT_FALSE(check);
  RunFor(world, 0.1f);  // the timed change finds nothing left to do
  EXPECT_EQ(parts.head->layer(), game::kLayerDefault);
}

// Only the hinge that ties the tail goes, somewhere between 0.15 and 0.25 s after launch; the head
// needs its own hinge for sticking.
TEST_F(ArrowTest, ReleaseRemovesTheTailHingeAfterReleaseTime) {
  Launch();
  RunFor(world, 0.15f);
  EXPECT_NE(parts.tail->GetComponent<HingeJoint2D>(), nullptr);
  RunFor(world, 0.1f);
  EXPECT_EQ(parts.tail->GetComponent<HingeJoint2D>(), nullptr);
  EXPECT_NE(parts.head->GetComponent<HingeJoint2D>(), nullptr) << "the head's own hinge stays";
}

TEST_F(ArrowTest, KindlingAndFlameOnlyForFireArrowsAndAgainOnASecondLaunch) {
  auto* src = parts.root->GetComponent<AudioSource>();
  Launch();
  RunFor(world, 0.3f);
  EXPECT_FALSE(parts.kindle->activeSelf());
  EXPECT_FALSE(parts.flame->activeSelf());
  EXPECT_EQ(src->playCount(), 0);

  // A separate world keeps the fire arrow's timers apart from those of the plain arrow, which has
  // already run its course.
  World w2;
  ArrowParts fire = BuildArrow(w2, "fire", game::kLayerBotArrowOnBow, true);
  fire.arrow->arrowFire = true;
  auto* fireSrc = fire.root->GetComponent<AudioSource>();
  w2.Frame(kFrame);
  fire.arrow->ArrowLaunch();
  RunFor(w2, 0.034f);  // 2 frames
  EXPECT_FALSE(fire.kindle->activeSelf());
  // The kindling appears first, within about 0.08 s of launch, and the flame follows within the
  // next 0.05 s.
  RunFor(w2, 0.05f);
  EXPECT_TRUE(fire.kindle->activeSelf());
  EXPECT_FALSE(fire.flame->activeSelf());
  EXPECT_EQ(fireSrc->playCount(), 1);
  RunFor(w2, 0.05f);
  EXPECT_TRUE(fire.flame->activeSelf());

  // A bot's bow launches twice: everything is scheduled again, a second kindling
  // sound plays, and the second Release finds no hinge.
  fire.arrow->ArrowLaunch();
  RunFor(w2, 0.3f);
  EXPECT_EQ(fireSrc->playCount(), 2);
  EXPECT_EQ(fire.tail->GetComponent<HingeJoint2D>(), nullptr);
  EXPECT_EQ(fire.head->layer(), game::kLayerDefault);
}

// The limit is strict: at y = -100 the arrow stays, at -100.01 the next frame removes the root
// together with its head.
TEST_F(ArrowTest, RemovedOnlyBelowMinusHundred) {
  Ref<GameObject> root = parts.root;
  Ref<GameObject> head = parts.head;
  parts.root->SetPosition(Vec3{0, -100, 0});
  RunFor(world, 0.1f);
  ASSERT_TRUE(root) << "exactly at -100 the arrow remains";
  root->SetPosition(Vec3{0, -100.01f, 0});
  world.Frame(kFrame);
  EXPECT_FALSE(root);
  EXPECT_FALSE(head);
}

TEST_F(ArrowTest, BrokenFixedJointTurnsEveryColliderOffForGood) {
  Launch();
  // A limit of 1 against a force of 500 makes the joint break in the physics step. The arrow then
  // finds its joint missing and turns the colliders off.
  parts.head->GetComponent<FixedJoint2D>()->SetBreakForce(1);
  parts.head->GetComponent<Rigidbody2D>()->AddForce({0, 500});
  RunFor(world, 0.1f);
  EXPECT_EQ(parts.head->GetComponent<FixedJoint2D>(), nullptr) << "the physics engine removed it";
  EXPECT_FALSE(parts.root->GetComponent<BoxCollider2D>()->isEnabled());
  EXPECT_FALSE(parts.head->GetComponent<CircleCollider2D>()->isEnabled());
  EXPECT_FALSE(parts.tail->GetComponent<CircleCollider2D>()->isEnabled());
  parts.head->GetComponent<CircleCollider2D>()->SetEnabled(true);
  world.Frame(kFrame);
  EXPECT_FALSE(parts.head->GetComponent<CircleCollider2D>()->isEnabled()) << "repeated every frame";
}

// The counterpart to the broken joint: after 0.5 s the launch timers checked above have run, and
// none of them may disable a collider.
TEST_F(ArrowTest, WholeArrowStaysTogetherWhenNothingBreaks) {
  Launch();
  RunFor(world, 0.5f);
  EXPECT_TRUE(parts.root->GetComponent<BoxCollider2D>()->isEnabled());
  EXPECT_TRUE(parts.head->GetComponent<CircleCollider2D>()->isEnabled());
}
