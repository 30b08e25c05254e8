// Contact callbacks: collision begin on both sides once, trigger stay every step,
// trigger exit however the overlap ends, and the layer matrix.
#include <functional>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// Builds small scenes of boxes and blocks, steps the world, and judges the result from two kinds
// of evidence. Callback tests attach a ContactLog before running and compare the names and step
// numbers it recorded on each side. Filtering tests look only at where a box ends up: at its
// resting height, or far below the block it should have passed. Setup comes before the first
// frame, so a change made between two runs is what the later checks measure.
class Second : public Behaviour<Second> {
 public:
  int begins = 0;
  void OnCollisionBegin(GameObject*) override { ++begins; }
};

// A box dropped onto a block, left to come to rest.
TEST_F(PhysicsTest, CollisionBeginReachesBothObjectsOncePerContact) {
  GameObject* ground = Block("ground", {0, -0.5f}, {10, 1});
  GameObject* box = Box("box", {0, 2}, {1, 1});
  auto* boxLog = box->AddComponent<ContactLog>();
  auto* boxSecond = box->AddComponent<Second>();
  auto* groundLog = ground->AddComponent<ContactLog>();
  Run(2);
  // Must stop the test here when the count is wrong, since the next line indexes the first entry.
  ASSERT_EQ(boxLog->begins.size(), 1u);
  EXPECT_EQ(boxLog->begins[0].other, "ground");
  ASSERT_EQ(groundLog->begins.size(), 1u);
  EXPECT_EQ(groundLog->begins[0].other, "box");
  EXPECT_EQ(boxSecond->begins, 1);  // every behaviour on the object
  EXPECT_EQ(boxLog->begins[0].step, groundLog->begins[0].step);
  // The ground's top is at -0.5 + 0.5 = 0 and the box is 1 high, so its centre rests at 0.5.
  EXPECT_NEAR(box->position().y, 0.5f, 0.05f);  // resting on the block, not through it
  EXPECT_TRUE(boxLog->stays.empty());           // solid contacts are no triggers
}

TEST_F(PhysicsTest, TwoCollidersOfOneObjectEachReportTheirContact) {
  Block("ground", {0, -0.5f}, {10, 1});
  GameObject* box = Box("box", {0, 2}, {1, 1});
  auto* wide = box->AddComponent<BoxCollider2D>();
  wide->SetSize({3, 0.2f});
  // The plate's underside is at -0.4 - 0.1 = -0.5, level with the box's own, so both colliders
  // meet the ground and each makes a contact.
  wide->SetOffset({0, -0.4f});
  auto* log = box->AddComponent<ContactLog>();
  Run(2);
  EXPECT_EQ(log->begins.size(), 2u);
}

// A box falls through a trigger zone that has no body of its own.
TEST_F(PhysicsTest, TriggerStayFiresEveryStepWhileOverlappingThenExitOnce) {
  GameObject* zone = Block("zone", {0, 0}, {4, 1});
  zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* box = Box("box", {0, 3}, {0.5f, 0.5f});
  auto* boxLog = box->AddComponent<ContactLog>();

  // Zero means "not inside yet"; the loop fills these with the step count read after each frame.
  uint64_t firstInside = 0, lastInside = 0;
  for (int i = 0; i < 180; ++i) {
    world.Frame(kFrame);
    float y = box->position().y;
    bool inside = std::fabs(y) < 0.5f + 0.25f;  // geometric overlap of the two boxes
    if (inside && !firstInside) firstInside = steps();
    if (inside) lastInside = steps();
  }
  ASSERT_GT(firstInside, 0u);
  // Guards the front() and back() calls below, which are undefined on an empty vector.
  ASSERT_FALSE(zoneLog->stays.empty());
  // One stay per step on both sides, consecutive, spanning the overlap within a step.
  EXPECT_EQ(zoneLog->stays.size(), boxLog->stays.size());
  // Exactly one more than the previous step rules out both a skipped step and two stays in the
  // same step.
  for (size_t i = 1; i < zoneLog->stays.size(); ++i) EXPECT_EQ(zoneLog->stays[i].step, zoneLog->stays[i - 1].step + 1);
  // Step numbers are unsigned, so they are cast before subtracting; otherwise a stay one step
  // early would wrap to a huge difference.
  EXPECT_LE(std::llabs(int64_t(zoneLog->stays.front().step) - int64_t(firstInside)), 1);
  EXPECT_LE(std::llabs(int64_t(zoneLog->stays.back().step) - int64_t(lastInside)), 1);
  EXPECT_EQ(zoneLog->stays.front().other, "box");
  ASSERT_EQ(zoneLog->exits.size(), 1u);
  EXPECT_EQ(zoneLog->exits[0].other, "box");
  ASSERT_EQ(boxLog->exits.size(), 1u);
  EXPECT_EQ(boxLog->exits[0].other, "zone");
  // The exit belongs to a later step than the last stay, so no step reports both.
  EXPECT_GT(zoneLog->exits[0].step, zoneLog->stays.back().step);
  EXPECT_TRUE(zoneLog->begins.empty());
}

// A box held inside a trigger; the overlap is ended in different ways.
struct EndCase {
  const char* name;
  // A plain function pointer, so the lambdas cannot capture anything and get the world as an
  // argument. It may destroy the box.
  void (*end)(World& w, GameObject* box);
  const char* zoneSees;  // name the trigger's exit reports
  // False means the box's side is not checked at all, not that an exit there is forbidden.
  bool boxHearsExit;
};

class TriggerEnd : public PhysicsTest, public ::testing::WithParamInterface<EndCase> {};

// Lets the overlap settle, ends it once by the case's function, then checks for a single exit and
// no further stays. After end() the box and its log may be gone, so boxLog is read only in cases
// that leave the box alive and active.
TEST_P(TriggerEnd, ExitFiresOnceAndStaysStop) {
  GameObject* zone = Block("zone", {0, 0}, {4, 4});
  zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* box = Box("box", {0, 0}, {0.5f, 0.5f});
  // Without this the box would fall out of the zone and cause an exit that the case did not ask
  // for.
  Body(box)->SetGravityScale(0);
  auto* boxLog = box->AddComponent<ContactLog>();
  Run(0.2f);
  ASSERT_FALSE(zoneLog->stays.empty());
  // No exit may exist yet, so the one counted later must come from end().
  ASSERT_TRUE(zoneLog->exits.empty());

  GetParam().end(world, box);
  Run(0.3f);
  ASSERT_EQ(zoneLog->exits.size(), 1u);
  EXPECT_EQ(zoneLog->exits[0].other, GetParam().zoneSees);
  EXPECT_EQ(zoneLog->stays.back().step < zoneLog->exits[0].step, true);
  // Taken after the exit; a stay that arrived later would make the count grow.
  size_t staysAfter = zoneLog->stays.size();
  Run(0.2f);
  EXPECT_EQ(zoneLog->stays.size(), staysAfter);
  if (GetParam().boxHearsExit) {
    EXPECT_EQ(boxLog->exits.size(), 1u);
  }
}

// The cases differ in how the physics code can learn of the change: one writes the enabled field
// directly, with no setter call to react to, while another goes through SetEnabled. The destroyed
// box has no name left to report, so the zone sees "<gone>".
INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerEnd,
    ::testing::Values(EndCase{"Leaves",
                              [](World&, GameObject* b) {
                                // The box is clear once its centre passes 2 + 0.25 = 2.25, which
                                // takes 0.075 s at this speed, well within the run that follows.
                                Body(b)->SetVelocity({30, 0});
                              },
                              "box", true},
                      EndCase{"EnabledFieldWritten",
                              [](World&, GameObject* b) { b->GetComponent<BoxCollider2D>()->enabled = false; }, "box",
                              true},
                      EndCase{"SetEnabledFalse",
                              [](World&, GameObject* b) { b->GetComponent<BoxCollider2D>()->SetEnabled(false); }, "box",
                              true},
                      EndCase{"Deactivated", [](World&, GameObject* b) { b->SetActive(false); }, "box", false},
                      EndCase{"Destroyed", [](World& w, GameObject* b) { w.Destroy(b); }, "<gone>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TurningTheOtherBodyKinematicAndBackIsNoExit) {
  GameObject* zone = Block("zone", {0, 0}, {4, 4});
  zone->GetComponent<BoxCollider2D>()->SetTrigger(true);
  auto* zoneLog = zone->AddComponent<ContactLog>();
  GameObject* box = Box("box", {0, 0}, {0.5f, 0.5f});
  Body(box)->SetGravityScale(0);
  Run(0.1f);
  // Box2D drops a body's contacts on a type change and finds them again later;
  // the overlap itself never ended.
  Body(box)->SetBodyType(BodyType::Kinematic);
  // No frame runs between the two changes, so the next step finds the box dynamic again and still
  // inside the zone.
  Body(box)->SetBodyType(BodyType::Dynamic);
  Run(0.3f);
  EXPECT_TRUE(zoneLog->exits.empty());
  for (size_t i = 1; i < zoneLog->stays.size(); ++i) EXPECT_EQ(zoneLog->stays[i].step, zoneLog->stays[i - 1].step + 1);
}

// --- layers ---------------------------------------------------------------------

TEST_F(PhysicsTest, LayersThatDoNotCollideFallThrough) {
  Physics2D::SetLayerCollision(5, 6, false);
  GameObject* ground = Block("ground", {0, -0.5f}, {10, 1});
  // The block's collider already exists here, so the new layer has to reach it and not just
  // colliders made later.
  ground->SetLayer(6);
  GameObject* box = Box("box", {0, 2}, {1, 1});
  box->SetLayer(5);
  Run(1.5f);
  // The ground's underside is at -1, so at -2 the box's top, at -1.5, has cleared it.
  EXPECT_LT(box->position().y, -2.f);
  // Asked in the opposite order to the call that set it: the matrix is symmetric. Layer 5 against
  // itself stays on.
  EXPECT_FALSE(Physics2D::LayersCollide(6, 5));
  EXPECT_TRUE(Physics2D::LayersCollide(5, 5));
}

TEST_F(PhysicsTest, LayerChangeStopsAndStartsCollisionsAtOnce) {
  Physics2D::SetLayerCollision(5, 6, false);
  GameObject* ground = Block("ground", {0, -0.5f}, {10, 1});
  ground->SetLayer(6);
  GameObject* low = Block("low", {0, -6.5f}, {10, 1});
  low->SetLayer(6);
  GameObject* box = Box("box", {0, 2}, {1, 1});
  Run(1);
  ASSERT_NEAR(box->position().y, 0.5f, 0.05f);  // layer 0 rests on the ground

  box->SetLayer(5);  // now it must not touch layer 6
  // Long enough to sink past the ground's underside at -1, but short enough to stay above the low
  // block, which layer 5 would pass through too.
  Run(0.6f);
  ASSERT_LT(box->position().y, -1.f);
  box->SetLayer(7);  // and lands on the lower block again
  Run(2);
  // The low block's top is at -6.5 + 0.5 = -6, so the box rests at -5.5.
  EXPECT_NEAR(box->position().y, -5.5f, 0.05f);
}

TEST_F(PhysicsTest, MatrixChangeRefiltersRestingBodies) {
  GameObject* ground = Block("ground", {0, -0.5f}, {10, 1});
  ground->SetLayer(6);
  GameObject* box = Box("box", {0, 2}, {1, 1});
  box->SetLayer(5);
  Run(1);
  ASSERT_NEAR(box->position().y, 0.5f, 0.05f);
  // The box is already resting on the ground, so the change must end an existing contact as well
  // as prevent new ones.
  Physics2D::SetLayerCollision(6, 5, false);
  Run(1);
  EXPECT_LT(box->position().y, -1.f);
}

TEST_F(PhysicsTest, IgnoredPairPassesWhileOthersStillCollide) {
  GameObject* ground = Block("ground", {0, -0.5f}, {10, 1});
  GameObject* a = Box("a", {-2, 2}, {1, 1});
  GameObject* b = Box("b", {2, 2}, {1, 1});
  // Ignoring works on a pair of colliders, not on layers: b stands on the same ground collider and
  // must keep its support.
  Physics2D::IgnoreCollision(a->GetComponent<BoxCollider2D>(), ground->GetComponent<BoxCollider2D>());
  Run(1.5f);
  EXPECT_LT(a->position().y, -2.f);
  EXPECT_NEAR(b->position().y, 0.5f, 0.05f);
}

// Two boxes over two blocks, and a third collider that only takes part in ignore
// lists; each case changes the lists, then the boxes fall: which ones pass?
TEST_F(PhysicsTest, IgnoreListsFollowEveryChange) {
  struct Case {
    const char* name;
    std::function<void(Collider2D* a, Collider2D* b, Collider2D* left, Collider2D* right, Collider2D* other)> change;
    bool aPasses, bPasses;
  };
  const std::vector<Case> cases = {
      {"one pair", [](auto a, auto, auto l, auto, auto) { Physics2D::IgnoreCollision(a, l); }, true, false},
      {"named the other way round", [](auto a, auto, auto l, auto, auto) { Physics2D::IgnoreCollision(l, a); }, true,
       false},
      {"ignored, then not",
       [](auto a, auto, auto l, auto, auto) {
         Physics2D::IgnoreCollision(a, l);
         // Undone with the arguments swapped, so both orders must name the same pair.
         Physics2D::IgnoreCollision(l, a, false);
       },
       false, false},
      {"another pair of the same collider undone",
       [](auto a, auto, auto l, auto r, auto) {
         Physics2D::IgnoreCollision(a, l);
         Physics2D::IgnoreCollision(a, r);
         // Undoing a with r must leave a with l in place, so a still falls through the left block.
         Physics2D::IgnoreCollision(a, r, false);
       },
       true, false},
      {"a partner of the block removed",
       [](auto a, auto, auto l, auto, auto other) {
         Physics2D::IgnoreCollision(other, l);
         Physics2D::IgnoreCollision(a, l);
         Physics2D::IgnoreCollision(other, a);
         // Both a and l have this collider as a partner when it goes; dropping it must not disturb
         // their own pair.
         Destroy(other);
       },
       true, false},
      {"each box its own block, one undone",
       [](auto a, auto b, auto l, auto r, auto) {
         Physics2D::IgnoreCollision(a, l);
         Physics2D::IgnoreCollision(b, r);
         Physics2D::IgnoreCollision(r, b, false);
       },
       true, false},
      {"the same pair twice, undone once",
       [](auto a, auto, auto l, auto, auto) {
         Physics2D::IgnoreCollision(a, l);
         Physics2D::IgnoreCollision(l, a);
         // Ignoring is a flag, not a count: two calls to ignore followed by one undo leave the
         // pair colliding.
         Physics2D::IgnoreCollision(a, l, false);
       },
       false, false},
  };
  // All cases in one world, far apart, so every change meets the others' lists.
  struct Scene {
    GameObject *a, *b;
  };
  std::vector<Scene> scenes;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each scene's blocks reach from x - 5 to x + 5, so neighbouring scenes are 20 apart and their
    // boxes cannot meet.
    const float x = 30.f * static_cast<float>(i);
    GameObject* left = Block("left", {x - 3, -0.5f}, {4, 1});
    GameObject* right = Block("right", {x + 3, -0.5f}, {4, 1});
    // Set well below and between the two boxes' paths, so it affects them only through the ignore
    // lists.
    GameObject* other = Block("other", {x, -20}, {1, 1});
    GameObject* a = Box("a", {x - 3, 2}, {1, 1});
    GameObject* b = Box("b", {x + 3, 2}, {1, 1});
    // Applied before any step, while the lists of earlier cases are still in force.
    cases[i].change(a->GetComponent<BoxCollider2D>(), b->GetComponent<BoxCollider2D>(),
                    left->GetComponent<BoxCollider2D>(), right->GetComponent<BoxCollider2D>(),
                    other->GetComponent<BoxCollider2D>());
    scenes.push_back({a, b});
  }
  Run(1.5f);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Adds the case's name to a failure message, since all cases share the same checks.
    SCOPED_TRACE(cases[i].name);
    const float ay = scenes[i].a->position().y, by = scenes[i].b->position().y;
    if (cases[i].aPasses)
      EXPECT_LT(ay, -2.f);
    else
      EXPECT_NEAR(ay, 0.5f, 0.05f);
    if (cases[i].bPasses)
      EXPECT_LT(by, -2.f);
    else
      EXPECT_NEAR(by, 0.5f, 0.05f);
  }
}

}  // namespace
}  // namespace physics_test
