#pragma once
// The two physical figures of the game at its own mass scale: a three-piece arrow
// and a thirteen-part ragdoll with heavy lower legs and joint friction.
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {

struct Arrow {
  GameObject* root;  // the shaft, 1 long, pointing along its +x
  GameObject* head;  // at the +x end
  GameObject* tail;  // at the -x end, a tenth of the mass
  FixedJoint2D* headJoint;
  FixedJoint2D* tailJoint;
};

constexpr float kArrowMass = 0.2f;
constexpr Vec2 kHeadOffset{0.55f, 0};
constexpr Vec2 kTailOffset{-0.5f, 0};

inline GameObject* Piece(World& w, const std::string& name, GameObject* parent, Vec2 local, float mass) {
  GameObject* o = w.CreateObject(name, parent);
  o->SetLocalPosition({local.x, local.y, 0});
  auto* rb = o->AddComponent<Rigidbody2D>();
  rb->SetBodyType(BodyType::Kinematic);  // lying on the bow
  rb->SetMass(mass);
  rb->SetBullet(true);
  return o;
}

// Built inactive, like a template; activate it (or a clone) to use it.
inline Arrow MakeArrow(World& w, Vec2 pos, float rotDeg) {
  Arrow a;
  a.root = w.CreateObject("arrow");
  a.root->SetActive(false);
  a.root->SetPosition(pos);
  a.root->SetRotation(rotDeg);
  auto* rb = a.root->AddComponent<Rigidbody2D>();
  rb->SetBodyType(BodyType::Kinematic);
  rb->SetMass(kArrowMass * 0.7f);
  rb->SetBullet(true);
  a.root->AddComponent<BoxCollider2D>()->SetSize({1, 0.06f});
  a.head = Piece(w, "ArrowHead", a.root, kHeadOffset, kArrowMass * 0.2f);
  a.head->AddComponent<CircleCollider2D>()->SetRadius(0.04f);
  a.tail = Piece(w, "ArrowTail", a.root, kTailOffset, kArrowMass * 0.1f);
  a.tail->AddComponent<CircleCollider2D>()->SetRadius(0.04f);
  a.headJoint = a.head->AddComponent<FixedJoint2D>();
  a.headJoint->SetConnectedBody(rb);
  a.tailJoint = a.tail->AddComponent<FixedJoint2D>();
  a.tailJoint->SetConnectedBody(rb);
  return a;
}

// What a bow does at a release: every piece dynamic, the velocity on head and root.
inline void Launch(const Arrow& a, Vec2 v) {
  for (GameObject* o : {a.root, a.head, a.tail}) Body(o)->SetBodyType(BodyType::Dynamic);
  Body(a.head)->SetVelocity(v);
  Body(a.root)->SetVelocity(v);
}

// --- ragdoll ----------------------------------------------------------------------

struct Ragdoll {
  GameObject* root;                   // no body: the figure's root object
  std::vector<GameObject*> parts;     // 13 direct children of the root
  std::vector<HingeJoint2D*> joints;  // 12 hinges, each on the part farther from the torso
  GameObject* Part(const std::string& name) const {
    for (GameObject* p : parts)
      if (p->name == name) return p;
    return nullptr;
  }
  float PeakJointForce() const {
    float peak = 0;
    for (HingeJoint2D* j : joints) peak = std::max(peak, j->peakReactionForce());
    return peak;
  }
  const char* PeakJointName() const {
    const HingeJoint2D* best = joints.front();
    for (HingeJoint2D* j : joints)
      if (j->peakReactionForce() > best->peakReactionForce()) best = j;
    return best->gameObject()->name.c_str();
  }
  void ResetPeaks() const {
    for (HingeJoint2D* j : joints) j->ResetPeakReactionForce();
  }
};

struct PartSpec {
  const char* name;
  Vec2 centre;  // relative to the root, which stands at the soles
  Vec2 size;    // box; a size with y == 0 is a circle of radius x
  float mass;
  const char* joinedTo;
  Vec2 jointPoint;  // relative to the root
  float lower, upper, friction;
};

constexpr float kLowerLegMass = 40;
constexpr float kJointFriction = 30;  // N m, a motor at rest

// Feet at the root, head at about 4.2: thin enough for arrows to hit single parts.
inline const std::vector<PartSpec>& RagdollSpec() {
  static const std::vector<PartSpec> spec = {
      {"torso0", {0, 2.2f}, {0.7f, 0.4f}, 2, nullptr, {}, 0, 0, 0},
      {"torso1", {0, 2.6f}, {0.7f, 0.4f}, 2, "torso0", {0, 2.4f}, -20, 20, kJointFriction},
      {"torso2", {0, 3.0f}, {0.7f, 0.4f}, 2, "torso1", {0, 2.8f}, -20, 20, kJointFriction},
      {"torso3", {0, 3.4f}, {0.7f, 0.4f}, 2, "torso2", {0, 3.2f}, -20, 20, kJointFriction},
      {"head", {0, 3.95f}, {0.3f, 0}, 1, "torso3", {0, 3.6f}, -30, 30, 5},
      {"handLeft0", {-0.5f, 3.15f}, {0.2f, 0.7f}, 0.5f, "torso3", {-0.5f, 3.5f}, -150, 150, 5},
      {"handLeft1", {-0.5f, 2.45f}, {0.2f, 0.7f}, 0.5f, "handLeft0", {-0.5f, 2.8f}, -120, 5, 5},
      {"handRight0", {0.5f, 3.15f}, {0.2f, 0.7f}, 0.5f, "torso3", {0.5f, 3.5f}, -150, 150, 5},
      {"handRight1", {0.5f, 2.45f}, {0.2f, 0.7f}, 0.5f, "handRight0", {0.5f, 2.8f}, -5, 120, 5},
      {"legLeft0", {-0.18f, 1.5f}, {0.3f, 1}, 2, "torso0", {-0.18f, 2.0f}, -45, 45, kJointFriction},
      {"legLeft1", {-0.18f, 0.5f}, {0.3f, 1}, kLowerLegMass, "legLeft0", {-0.18f, 1.0f}, -5, 90, kJointFriction},
      {"legRight0", {0.18f, 1.5f}, {0.3f, 1}, 2, "torso0", {0.18f, 2.0f}, -45, 45, kJointFriction},
      {"legRight1", {0.18f, 0.5f}, {0.3f, 1}, kLowerLegMass, "legRight0", {0.18f, 1.0f}, -5, 90, kJointFriction},
  };
  return spec;
}

inline Ragdoll MakeRagdoll(World& w, Vec2 feet) {
  Ragdoll r;
  r.root = w.CreateObject("bot");
  r.root->SetPosition(feet);
  for (const PartSpec& s : RagdollSpec()) {
    GameObject* p = w.CreateObject(s.name, r.root);
    p->SetLocalPosition({s.centre.x, s.centre.y, 0});
    p->SetLayer(8);
    p->AddComponent<Rigidbody2D>()->SetMass(s.mass);
    if (s.size.y == 0)
      p->AddComponent<CircleCollider2D>()->SetRadius(s.size.x);
    else
      p->AddComponent<BoxCollider2D>()->SetSize(s.size);
    r.parts.push_back(p);
  }
  for (const PartSpec& s : RagdollSpec()) {
    if (!s.joinedTo) continue;
    GameObject* p = r.Part(s.name);
    auto* h = p->AddComponent<HingeJoint2D>();
    h->SetAnchor(s.jointPoint - s.centre);
    h->SetConnectedBody(Body(r.Part(s.joinedTo)));
    h->SetUseLimits(true);
    h->SetLimits(s.lower, s.upper);
    h->SetFriction(s.friction);
    r.joints.push_back(h);
  }
  return r;
}

// Tilt of a part from upright, degrees, either way.
inline float Tilt(GameObject* part) { return std::fabs(WrapDeg180(part->rotation())); }

}  // namespace physics_test
