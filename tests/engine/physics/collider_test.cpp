// Colliders: which body they belong to, following their object, the point test.
#include "physics_fixture.h"

namespace physics_test {
namespace {

// A block like the bots' standing block: the body on the root, the surface on a child.
TEST_F(PhysicsTest, ColliderOnAChildBelongsToTheBodyAndMovesWithIt) {
  Block("ground", {0, -0.5f}, {20, 1});
  GameObject* block = world.CreateObject("block");
  block->SetPosition(Vec2{0, 4});
  block->SetRotation(90);
  GameObject* stand = world.CreateObject("stand", block);
  stand->SetLocalPosition({0, 1, 0});  // 1 to the block's left once turned
  auto* standBox = stand->AddComponent<BoxCollider2D>();
  standBox->SetSize({2, 0.5f});
  auto* rb = block->AddComponent<Rigidbody2D>();  // added last: it claims the child's collider
  rb->SetMass(5);
  EXPECT_EQ(standBox->attachedRigidbody(), rb);
  ASSERT_NE(rb->box2d()->GetFixtureList(), nullptr);
  EXPECT_NEAR(rb->box2d()->GetLocalCenter().y, 1, 1e-4f);  // the centre sits in the child

  Run(2);
  // The stand, turned with the block, rests on the ground; the block hangs at its side.
  EXPECT_NEAR(stand->position().y, 1.f, 0.05f);
  EXPECT_NEAR(stand->position().x, -1.f, 0.05f);
  EXPECT_NEAR(block->position().x, 0, 0.05f);
  EXPECT_NEAR(block->position().y, 1.f, 0.05f);
}

TEST_F(PhysicsTest, ColliderWithNoBodyFollowsItsObject) {
  GameObject* shelf = Block("shelf", {0, 0}, {2, 0.2f});
  Run(0.1f);
  shelf->SetPosition(Vec2{10, 0});  // moved by game code
  GameObject* overOld = Box("overOld", {0, 1}, {0.5f, 0.5f});
  GameObject* overEnd = Box("overEnd", {10.8f, 1}, {0.5f, 0.5f});
  Run(1.5f);
  EXPECT_LT(overOld->position().y, -3);  // nothing left at the old place
  EXPECT_NEAR(overEnd->position().y, 0.35f, 0.05f);

  shelf->SetRotation(90);  // turned upright: its end no longer reaches under the box
  Run(1.5f);
  EXPECT_LT(overEnd->position().y, -3);
}

TEST_F(PhysicsTest, ABodyAddedAboveTakesOverAColliderThatHadItsOwn) {
  GameObject* parent = world.CreateObject("parent");
  parent->SetPosition(Vec2{0, 5});
  GameObject* child = world.CreateObject("child", parent);
  auto* box = child->AddComponent<BoxCollider2D>();
  Run(0.1f);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  parent->AddComponent<Rigidbody2D>();
  Run(0.5f);
  EXPECT_LT(child->position().y, 4.5f);  // it falls with its new body
  world.Destroy(Body(parent));
  Run(0.1f);
  float y = child->position().y;
  Run(0.5f);
  EXPECT_EQ(child->position().y, y);  // back on a static body of its own
}

TEST_F(PhysicsTest, ResizingAndMovingAColliderRebuildsItsShape) {
  Block("ground", {0, -0.5f}, {20, 1});
  GameObject* box = Box("box", {0, 1}, {1, 1});
  Run(1);
  ASSERT_NEAR(box->position().y, 0.5f, 0.02f);
  box->GetComponent<BoxCollider2D>()->SetSize({1, 3});
  Run(1);
  EXPECT_NEAR(box->position().y, 1.5f, 0.02f);
  box->GetComponent<BoxCollider2D>()->SetOffset({0, 1});
  Run(1);
  EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
  GameObject* ball = world.CreateObject("ball");
  ball->SetPosition(Vec2{5, 2});
  ball->AddComponent<Rigidbody2D>();
  auto* circle = ball->AddComponent<CircleCollider2D>();
  Run(1);
  ASSERT_NEAR(ball->position().y, 0.5f, 0.02f);
  circle->SetRadius(1);
  Run(1);
  EXPECT_NEAR(ball->position().y, 1.f, 0.02f);
}

// --- the point test -------------------------------------------------------------

struct PointCase {
  const char* name;
  Vec2 point;
  bool inside;
};

class OverlapPointBox : public PhysicsTest, public ::testing::WithParamInterface<PointCase> {};

// A 2 x 1 box with offset (1, 0), on an object at (3, 3) turned 90 degrees: it
// covers x in [2.5, 3.5], y in [3, 5].
TEST_P(OverlapPointBox, TestsInWorldSpace) {
  GameObject* o = world.CreateObject("zone");
  o->SetPosition(Vec2{3, 3});
  o->SetRotation(90);
  auto* box = o->AddComponent<BoxCollider2D>();
  box->SetSize({2, 1});
  box->SetOffset({1, 0});
  EXPECT_EQ(box->OverlapPoint(GetParam().point), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Points, OverlapPointBox,
                         ::testing::Values(PointCase{"Centre", {3, 4}, true}, PointCase{"NearTop", {3.4f, 4.95f}, true},
                                           PointCase{"AboveTop", {3, 5.05f}, false},
                                           PointCase{"BelowObject", {3, 2.9f}, false},
                                           PointCase{"RightOfIt", {3.6f, 4}, false},
                                           PointCase{"UnturnedPlace", {4.5f, 3}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, OverlapPointOfCirclesAndOfCollidersOutOfPlay) {
  GameObject* o = world.CreateObject("ball");
  o->SetPosition(Vec2{-1, 0});
  auto* circle = o->AddComponent<CircleCollider2D>();
  circle->SetRadius(0.5f);
  EXPECT_TRUE(circle->OverlapPoint({-1.3f, 0.3f}));
  EXPECT_FALSE(circle->OverlapPoint({-1.4f, 0.4f}));
  circle->SetEnabled(false);
  EXPECT_FALSE(circle->OverlapPoint({-1, 0}));
  circle->SetEnabled(true);
  o->SetActive(false);
  EXPECT_FALSE(circle->OverlapPoint({-1, 0}));
  o->SetActive(true);
  EXPECT_TRUE(circle->OverlapPoint({-1, 0}));
}

}  // namespace
}  // namespace physics_test
