#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace eng {
namespace {

// Particles draw their own numbers, one generator per world: the look of blood
// must not shift the game's seeded sequence, and a fixed seed keeps runs
// repeatable all the same.
struct ParticleRandom {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  float Uniform(float a, float b) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    float t = static_cast<float>(state >> 40) / static_cast<float>(1 << 24);
    return a + (b - a) * t;
  }
};
thread_local ParticleRandom tLoose;

}  // namespace

void ParticleEmitter::Simulate(float dt) {
  if (dt < 0) dt = 0;
  GameObject* o = gameObject();
  elapsed_ += dt;
  int toEmit = 0;
  if (pendingBurst_) {
    toEmit += std::max(burst, 0);
    pendingBurst_ = false;
  }
  if ((loop || elapsed_ <= duration) && rate > 0) {
    emitted_ += rate * dt;
    int whole = static_cast<int>(emitted_);
    emitted_ -= static_cast<float>(whole);
    toEmit += whole;
  }
  // Age the old ones first so the new ones start where the emitter is now.
  for (Particle& p : particles_) {
    p.vel += gravity * dt;
    p.pos += p.vel * dt;
    p.age += dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

  Vec2 origin = o ? o->position().xy() : Vec2{};
  float base = directionDeg + (o ? o->rotation() : 0.f);
  int room = std::max(maxParticles, 0) - static_cast<int>(particles_.size());
  if (std::min(toEmit, room) <= 0) return;
  ParticleRandom& rng = o ? PerWorld(o->world(), tLoose) : tLoose;
  for (int i = 0; i < std::min(toEmit, room); ++i) {
    Particle p;
    p.pos = origin;
    p.vel = Rotate({1, 0}, base + rng.Uniform(-spreadDeg, spreadDeg)) * (speed * rng.Uniform(0.6f, 1.f));
    p.life = std::max(lifetime * rng.Uniform(0.7f, 1.f), 1e-3f);
    particles_.push_back(p);
  }
}

void ParticleEmitter::OnFrame() { Simulate(Time::delta()); }

}  // namespace eng
