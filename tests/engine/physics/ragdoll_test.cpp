// A thirteen-part ragdoll on its standing block: it stands, a push topples it, and
// the joint forces of standing, arrow hits and falls are measured for the game's
// break forces.
#include <cstdio>

#include "figures.h"

namespace physics_test {
namespace {

class RagdollTest : public PhysicsTest {
 protected:
  void SetUp() override {
    Block("block", {0, -0.5f}, {3, 1});  // top at 0
  }
  // Largest tilt of the torso and head over the run.
  float RunWatchingTilt(const Ragdoll& r, float seconds) {
    float worst = 0;
    for (int i = 0, n = int(seconds / kFrame); i < n; ++i) {
      world.Frame(kFrame);
      for (const char* name : {"torso0", "torso3", "head"}) worst = std::max(worst, Tilt(r.Part(name)));
    }
    return worst;
  }
};

TEST_F(RagdollTest, StandsTwentySecondsOnItsBlock) {
  Ragdoll r = MakeRagdoll(world, {0, 0});
  float worst = RunWatchingTilt(r, 20);
  EXPECT_LT(worst, 10.f);
  EXPECT_NEAR(r.Part("head")->position().y, 3.95f, 0.15f);
  EXPECT_NEAR(r.Part("legLeft1")->position().y, 0.5f, 0.05f);
  for (HingeJoint2D* j : r.joints) EXPECT_LE(std::fabs(j->jointAngle()), 10.f) << j->gameObject()->name;
}

// Without joint friction the same figure folds up: the friction is what holds it.
TEST_F(RagdollTest, WithoutJointFrictionItFolds) {
  Ragdoll r = MakeRagdoll(world, {0, 0});
  for (HingeJoint2D* j : r.joints) j->SetFriction(0);
  Run(20);
  EXPECT_LT(r.Part("head")->position().y, 3.f);
}

TEST_F(RagdollTest, AStrongPushToplesIt) {
  Ragdoll r = MakeRagdoll(world, {0, 0});
  Run(2);
  ASSERT_LT(Tilt(r.Part("torso3")), 10.f);
  for (const char* name : {"torso2", "torso3", "head"}) Body(r.Part(name))->AddImpulse({60, 0});
  Run(4);
  EXPECT_GT(Tilt(r.Part("torso3")), 45.f);  // past the bots' balance threshold
  EXPECT_LT(r.Part("head")->position().y, 2.f);
}

TEST_F(RagdollTest, AWeakPushDoesNot) {
  Ragdoll r = MakeRagdoll(world, {0, 0});
  Run(2);
  for (const char* name : {"torso2", "torso3", "head"}) Body(r.Part(name))->AddImpulse({3, 0});
  float worst = RunWatchingTilt(r, 4);
  EXPECT_LT(worst, 20.f);
  EXPECT_GT(r.Part("head")->position().y, 3.7f);
}

// --- measurements ------------------------------------------------------------------

struct HitForces {
  bool hit = false;  // the head touched the part aimed at
  float struck = 0;  // joints on the struck part and on the parts hanging from it
  float figure = 0;  // every joint of the figure, standing load included
  float arrow = 0;   // the arrow's own fixed joints
  float launch = 0;  // the same at the launch, which gives the tail no velocity
};

// One arrow, flying level from the left at a height where the part is exposed,
// watched for half a second.
HitForces ArrowHit(World& world, const Ragdoll& r, const char* target, float height, float speed) {
  GameObject* part = r.Part(target);
  const float distance = 6;  // far enough to hit after the launch frame
  float t = distance / speed, drop = 0.5f * 9.81f * t * t;
  Vec2 aim{part->position().x, r.root->position().y + height};
  Arrow a = MakeArrow(world, {aim.x - distance, aim.y + drop}, 0);
  auto* log = a.head->AddComponent<ContactLog>();
  a.root->SetActive(true);
  world.Frame(kFrame);
  Launch(a, {speed, 0});
  world.Frame(kFrame);  // the launch itself pulls the tail along: not part of the hit
  float launchPeak = std::max(a.headJoint->peakReactionForce(), a.tailJoint->peakReactionForce());
  r.ResetPeaks();
  a.headJoint->ResetPeakReactionForce();
  a.tailJoint->ResetPeakReactionForce();
  for (int i = 0; i < 30; ++i) world.Frame(kFrame);
  HitForces f;
  f.launch = launchPeak;
  for (auto& e : log->begins) f.hit |= e.other == target;
  for (HingeJoint2D* j : r.joints)
    if (j->gameObject() == part || j->connectedBody() == Body(part))
      f.struck = std::max(f.struck, j->peakReactionForce());
  f.figure = r.PeakJointForce();
  f.arrow = std::max(a.headJoint->peakReactionForce(), a.tailJoint->peakReactionForce());
  world.Destroy(a.root);
  return f;
}

TEST_F(RagdollTest, JointForcesOfStandingArrowHitsAndFalls) {
  Ragdoll r = MakeRagdoll(world, {0, 0});
  Run(1);  // settling from the built pose
  float settle = r.PeakJointForce();
  r.ResetPeaks();
  Run(10);
  float stand = r.PeakJointForce();
  std::printf("standing figure: settling %.0f N, standing %.0f N on %s (lower legs %.0f kg, joint friction %.0f N m)\n",
              settle, stand, r.PeakJointName(), kLowerLegMass, kJointFriction);

  std::vector<HitForces> hits;
  struct Target {
    const char* part;
    float height;  // above the soles; the arms cover the torso's side below 3.5
  };
  const Target targets[] = {{"torso3", 3.55f}, {"head", 3.95f}, {"handLeft0", 3.15f}, {"legLeft0", 1.5f}};
  for (float speed : {30.f, 60.f})
    for (const Target& t : targets) {
      const char* target = t.part;
      world.Destroy(r.root);
      Run(0.1f);
      r = MakeRagdoll(world, {0, 0});
      Run(2);
      HitForces f = ArrowHit(world, r, target, t.height, speed);
      std::printf(
          "arrow %.1f kg at %.0f/s on %-10s hit %d: struck joints %.0f N, whole figure %.0f N, "
          "arrow joints %.0f N (launch %.0f N)\n",
          kArrowMass, speed, target, f.hit, f.struck, f.figure, f.arrow, f.launch);
      EXPECT_TRUE(f.hit) << target << " at " << speed;
      hits.push_back(f);
    }
  world.Destroy(r.root);
  Run(0.1f);

  Ragdoll dropped = MakeRagdoll(world, {0, 3});  // soles 3 above the block
  dropped.ResetPeaks();
  Run(3);
  float fall = dropped.PeakJointForce();
  std::printf("3 m fall onto the block: %.0f N on %s\n", fall, dropped.PeakJointName());
  RecordProperty("standing", std::to_string(stand));
  RecordProperty("fall3m", std::to_string(fall));

  // The order the game's break forces rely on: standing < an arrow hit < a fall,
  // and a faster arrow pulls harder on the part it strikes.
  const float standingLoad = 9.81f * (2 * kLowerLegMass + 16);  // the whole figure's weight
  EXPECT_LT(stand, standingLoad * 1.5f);
  for (size_t i = 0; i < 4; ++i) EXPECT_GT(hits[i + 4].struck, hits[i].struck) << i;
  EXPECT_GT(fall, stand * 2);
}

}  // namespace
}  // namespace physics_test
