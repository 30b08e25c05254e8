/*
 * Rebuilds a Box2D world as a second, independent one in the same state of motion. CopyWorld takes
 * over the world's switches, turns the layer matrix into one mask per layer, then copies bodies
 * with their fixtures and finally joints. Bodies must come first, because a joint finds its two
 * copied ends through the map from source body to copy. Lists are walked backwards throughout, so
 * the copy's lists end up in the source's order.
 */
#include "raw_box2d.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace bench {
namespace {

constexpr int kFilterLayers = 16;
using Masks = std::array<uint16, kFilterLayers>;

// Bit b of m[a] is set when a collides with b: a layer that meets only layers 0 and 5 gets 0x21.
// Box2D's default filter wants both sides to agree, so a pair needs its bit in both masks.
Masks MakeMasks(const LayersCollideFn& layersCollide) {
  Masks m{};
  for (int a = 0; a < kFilterLayers; ++a)
    for (int b = 0; b < kFilterLayers; ++b)
      if (layersCollide(a, b)) m[a] |= static_cast<uint16>(1u << b);
  return m;
}

// The engine's layer number becomes Box2D's own category and mask bits.
b2Filter RawFilter(const b2Filter& engine, const Masks& masks) {
  const int layer = engine.categoryBits;
  // Layer 5 becomes category bit 0x20, but layer 16 would shift out of the 16 bits and read past
  // the end of masks, so the program stops here.
  if (layer >= kFilterLayers) {
    std::fprintf(stderr, "raw_box2d: layer %d does not fit Box2D's 16 filter bits\n", layer);
    std::abort();
  }
  b2Filter f;
  f.categoryBits = static_cast<uint16>(1u << layer);
  f.maskBits = masks[layer];
  f.groupIndex = engine.groupIndex;
  return f;
}

b2Body* CopyBody(b2World& dst, b2Body* b, const Masks& masks) {
  b2BodyDef def;
  def.type = b->GetType();
  def.position = b->GetPosition();
  def.angle = b->GetAngle();
  def.linearVelocity = b->GetLinearVelocity();
  def.angularVelocity = b->GetAngularVelocity();
  def.linearDamping = b->GetLinearDamping();
  def.angularDamping = b->GetAngularDamping();
  def.allowSleep = b->IsSleepingAllowed();
  def.awake = b->IsAwake();
  def.fixedRotation = b->IsFixedRotation();
  def.bullet = b->IsBullet();
  def.enabled = b->IsEnabled();
  def.gravityScale = b->GetGravityScale();
  b2Body* copy = dst.CreateBody(&def);
  // Box2D puts new items at the head of its lists: walking them backwards makes
  // the copy in the original order, so both solvers visit things alike.
  std::vector<b2Fixture*> fixtures;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
  for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it) {
    b2Fixture* f = *it;
    b2FixtureDef fd;
    fd.shape = f->GetShape();  // CreateFixture clones the shape
    fd.density = f->GetDensity();
    fd.friction = f->GetFriction();
    fd.restitution = f->GetRestitution();
    fd.isSensor = f->IsSensor();
    fd.filter = RawFilter(f->GetFilterData(), masks);
    copy->CreateFixture(&fd);
  }
  b2MassData md;
  b->GetMassData(&md);
  // This has to follow the fixtures: CreateFixture works the mass out anew from the densities,
  // which would overwrite a mass or inertia the source body was given directly.
  if (def.type == b2_dynamicBody) copy->SetMassData(&md);
  return copy;
}

// Both bodies must already be in the map, as at() throws for a missing one.
void CopyJoint(b2World& dst, b2Joint* j, const std::map<b2Body*, b2Body*>& map) {
  b2Body* a = map.at(j->GetBodyA());
  b2Body* b = map.at(j->GetBodyB());
  switch (j->GetType()) {
    case e_revoluteJoint: {
      auto* r = static_cast<b2RevoluteJoint*>(j);
      b2RevoluteJointDef def;
      def.bodyA = a;
      def.bodyB = b;
      def.localAnchorA = r->GetLocalAnchorA();
      def.localAnchorB = r->GetLocalAnchorB();
      // Taken from the source joint, not measured from the bodies' present angles, so a hinge
      // already turned keeps the same zero for its limits.
      def.referenceAngle = r->GetReferenceAngle();
      def.enableLimit = r->IsLimitEnabled();
      def.lowerAngle = r->GetLowerLimit();
      def.upperAngle = r->GetUpperLimit();
      def.enableMotor = r->IsMotorEnabled();
      def.motorSpeed = r->GetMotorSpeed();
      def.maxMotorTorque = r->GetMaxMotorTorque();
      def.collideConnected = r->GetCollideConnected();
      dst.CreateJoint(&def);
      break;
    }
    case e_weldJoint: {
      auto* w = static_cast<b2WeldJoint*>(j);
      b2WeldJointDef def;
      def.bodyA = a;
      def.bodyB = b;
      def.localAnchorA = w->GetLocalAnchorA();
      def.localAnchorB = w->GetLocalAnchorB();
      def.referenceAngle = w->GetReferenceAngle();
      def.stiffness = w->GetStiffness();
      def.damping = w->GetDamping();
      def.collideConnected = w->GetCollideConnected();
      dst.CreateJoint(&def);
      break;
    }
    default: break;  // the engine makes only hinges and welds
  }
}

}  // namespace

// The matrix is read only during this call, so a later change to the layers does not reach the
// copy. The source is left as it was, and the caller owns the result.
std::unique_ptr<b2World> CopyWorld(b2World& source, const LayersCollideFn& layersCollide) {
  auto dst = std::make_unique<b2World>(source.GetGravity());
  dst->SetAllowSleeping(source.GetAllowSleeping());
  dst->SetWarmStarting(source.GetWarmStarting());
  dst->SetContinuousPhysics(source.GetContinuousPhysics());
  dst->SetSubStepping(source.GetSubStepping());
  const Masks masks = MakeMasks(layersCollide);
  std::map<b2Body*, b2Body*> map;
  std::vector<b2Body*> bodies;
  for (b2Body* b = source.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
  for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) map[*it] = CopyBody(*dst, *it, masks);
  std::vector<b2Joint*> joints;
  for (b2Joint* j = source.GetJointList(); j; j = j->GetNext()) joints.push_back(j);
  for (auto it = joints.rbegin(); it != joints.rend(); ++it) CopyJoint(*dst, *it, map);
  return dst;
}

}  // namespace bench
