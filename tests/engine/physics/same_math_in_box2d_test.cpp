#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/bits.h"
#include "engine/core/same_math.h"

// Box2D turns a body's angle into a rotation inside its own library (b2Body's
// constructor, the sweeps of a step): those calls must reach the game's shared
// sinf and cosf, not the C library's, or a desktop run and a web run part ways.
// 0x1.fc685cp-4 is an angle where glibc's sinf gives the next float over.
namespace {
uint32_t Bits(float f) { return eng::BitCast<uint32_t>(f); }
}  // namespace

TEST(SameMathInBox2D, BodyRotationsUseTheSharedSineAndCosine) {
  const float angles[] = {0x1.fc685cp-4f, 0x1.6cfd4p-3f, 0x1.2b5742p-1f, 0x1.a5b9f2p-1f};
  b2World world(b2Vec2(0, -10));
  for (float angle : angles) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.angle = angle;
    b2Body* body = world.CreateBody(&def);
    EXPECT_EQ(Bits(body->GetTransform().q.s), Bits(eng::Sin(angle))) << std::hexfloat << angle;
    EXPECT_EQ(Bits(body->GetTransform().q.c), Bits(eng::Cos(angle))) << std::hexfloat << angle;
  }
  // A step turns a spinning body through the sweep's sine and cosine.
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.angularVelocity = 3.3f;
  def.gravityScale = 0;
  b2Body* spinner = world.CreateBody(&def);
  b2PolygonShape box;
  box.SetAsBox(0.5f, 0.5f);
  spinner->CreateFixture(&box, 1);
  world.Step(0.02f, 8, 3);
  const float a = spinner->GetAngle();
  EXPECT_EQ(Bits(spinner->GetTransform().q.s), Bits(eng::Sin(a)));
  EXPECT_EQ(Bits(spinner->GetTransform().q.c), Bits(eng::Cos(a)));
}
