#include "app/fingerprint.h"

#include <box2d/box2d.h>

#include <cstdio>
#include <cstring>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace app {
namespace {

void Mix(uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;  // FNV-1a prime
  }
}

void MixFloat(uint64_t& h, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Mix(h, &bits, sizeof bits);
}

}  // namespace

void Fingerprint::Sample(eng::World& world, uint64_t framesRun) {
  lastSampled_ = framesRun;
  ++samples_;
  Mix(hash_, &framesRun, sizeof framesRun);
  eng::PhysicsWorld* physics = world.GetModule<eng::PhysicsWorld>();
  if (!physics) return;
  // Box2D keeps its bodies in one list in a fixed order (newest first), so the
  // walk itself is the same in every run that made the same bodies.
  uint32_t count = 0;
  for (b2Body* b = physics->box2d().GetBodyList(); b; b = b->GetNext()) {
    const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    MixFloat(hash_, p.x);
    MixFloat(hash_, p.y);
    MixFloat(hash_, b->GetAngle());
    MixFloat(hash_, v.x);
    MixFloat(hash_, v.y);
    MixFloat(hash_, b->GetAngularVelocity());
    ++count;
  }
  Mix(hash_, &count, sizeof count);
}

void Fingerprint::AfterFrame(eng::World& world, uint64_t framesRun) {
  if (framesRun % kEvery == 0) Sample(world, framesRun);
}

void Fingerprint::AtExit(eng::World& world, uint64_t framesRun) {
  if (lastSampled_ != framesRun) Sample(world, framesRun);
}

std::string Fingerprint::Hex() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
  return buf;
}

}  // namespace app
