// The three-piece arrow: moved on the bow as one kinematic piece, then loosed as a
// dynamic bullet that keeps its velocity and does not pass through a thin torso.
#include "figures.h"

namespace physics_test {
namespace {

// Where the pieces must be for the root's pose, and where their bodies are.
void ExpectShape(const Arrow& a, float tolerance) {
  for (auto [piece, offset] : {std::pair{a.head, kHeadOffset}, std::pair{a.tail, kTailOffset}}) {
    Vec2 want = Body(a.root)->position() + Rotate(offset, Body(a.root)->rotation());
    EXPECT_NEAR(Body(piece)->position().x, want.x, tolerance) << piece->name;
    EXPECT_NEAR(Body(piece)->position().y, want.y, tolerance) << piece->name;
    EXPECT_NEAR(Body(piece)->rotation(), Body(a.root)->rotation(), tolerance * 100) << piece->name;
    EXPECT_NEAR(piece->position().x, Body(piece)->position().x, 1e-4f) << piece->name;
    EXPECT_NEAR(piece->position().y, Body(piece)->position().y, 1e-4f) << piece->name;
  }
}

TEST_F(PhysicsTest, KinematicArrowMovedByItsRootKeepsItsShape) {
  Arrow a = MakeArrow(world, {0, 2}, 0);
  a.root->SetActive(true);
  Run(0.1f);
  // Drawn along a curve while the bow turns, as a bow's draw does each frame.
  for (int i = 0; i < 90; ++i) {
    float t = i * kFrame;
    Body(a.root)->MovePosition({-3 * t, 2 + std::sin(4 * t)});
    Body(a.root)->MoveRotation(WrapDeg360(200 * t));  // through 0/360 on the way
    world.Frame(kFrame);
    ExpectShape(a, 1e-3f);
    if (HasFailure()) break;
  }
  EXPECT_GT(std::fabs(Body(a.root)->rotation()), 100);  // it did turn
}

TEST_F(PhysicsTest, PlacingTheArrowByItsObjectMovesEveryPiece) {
  Arrow a = MakeArrow(world, {0, 2}, 0);
  a.root->SetActive(true);
  Run(0.1f);
  a.root->SetPosition(Vec2{5, 5});  // a bow puts a fresh clone at the draw point
  a.root->SetRotation(45);
  Run(0.1f);
  ExpectShape(a, 1e-4f);
  EXPECT_NEAR(Body(a.root)->position().x, 5, 1e-4f);
}

TEST_F(PhysicsTest, LoosedArrowFliesWithItsVelocityAndHoldsTogether) {
  Arrow a = MakeArrow(world, {0, 2}, 30);
  a.root->SetActive(true);
  Run(0.1f);
  Vec2 v = Rotate({30, 0}, 30);
  Launch(a, v);
  for (GameObject* o : {a.root, a.head, a.tail}) {
    EXPECT_EQ(Body(o)->bodyType(), BodyType::Dynamic);
    EXPECT_TRUE(Body(o)->bullet());
  }
  Run(0.3f);
  float t = 0.3f;
  Vec2 expect = Vec2{0, 2} + v * t + Vec2{0, -0.5f * 9.81f * t * t};
  // The tail was given nothing: it is pulled along, which costs the arrow a tenth.
  EXPECT_NEAR(a.root->position().x, expect.x, 1.2f);
  EXPECT_GT(a.root->position().x, expect.x * 0.85f);
  EXPECT_NEAR(Body(a.root)->velocity().x, v.x * 0.9f, 1.f);
  EXPECT_NEAR(Distance(Body(a.head)->position(), Body(a.root)->position()), kHeadOffset.Length(), 0.01f);
  EXPECT_NEAR(Distance(Body(a.tail)->position(), Body(a.root)->position()), kTailOffset.Length(), 0.01f);
}

// A torso-like box, 0.5 wide, hanging free; the arrow flies level into it.
struct TunnelCase {
  const char* name;
  float speed;
  bool bullet;
  bool stopped;
};

class ArrowTunnel : public PhysicsTest, public ::testing::WithParamInterface<TunnelCase> {};

TEST_P(ArrowTunnel, BulletsDoNotPassThroughAThinTorso) {
  Physics2D::SetGravity({0, 0});
  GameObject* torso = Box("torso", {3, 0}, {0.5f, 1.5f}, BodyType::Dynamic, 2);
  Arrow a = MakeArrow(world, {0, 0}, 0);
  for (GameObject* o : {a.root, a.head, a.tail}) Body(o)->SetBullet(GetParam().bullet);
  a.root->SetActive(true);
  Run(0.05f);
  Launch(a, {GetParam().speed, 0});
  Run(0.5f);
  float far = torso->position().x + 0.25f;
  bool passed = a.head->position().x > far + 0.1f && a.root->position().x > far;
  EXPECT_EQ(!passed, GetParam().stopped) << "head at " << a.head->position().x << ", torso side at " << far;
}

INSTANTIATE_TEST_SUITE_P(Speeds, ArrowTunnel,
                         ::testing::Values(TunnelCase{"Bullet30", 30, true, true},
                                           TunnelCase{"Bullet60", 60, true, true},
                                           TunnelCase{"Bullet90", 90, true, true},
                                           TunnelCase{"NoBullet90", 90, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ArrowClonedFromAnInactiveTemplateWorksLikeTheTemplate) {
  Arrow tmpl = MakeArrow(world, {0, 0}, 0);
  GameObject* clone = world.Instantiate(tmpl.root, {2, 3, 0}, 90);
  GameObject* head = clone->FindChild("ArrowHead");
  ASSERT_NE(head, nullptr);
  // Its joint links point inside the clone, not at the template.
  EXPECT_EQ(head->GetComponent<FixedJoint2D>()->connectedBody(), Body(clone));
  clone->SetActive(true);
  Run(0.1f);
  EXPECT_NEAR(Body(head)->position().x, 2, 1e-4f);
  EXPECT_NEAR(Body(head)->position().y, 3.55f, 1e-4f);
  EXPECT_EQ(Body(tmpl.root)->box2d(), nullptr);
}

}  // namespace
}  // namespace physics_test
