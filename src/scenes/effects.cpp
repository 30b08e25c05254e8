#include "scenes/effects.h"

#include "engine/render/components.h"

namespace scenes {
namespace {

eng::ParticleEmitter* Emitter(eng::GameObject* parent, const std::string& name) {
  eng::GameObject* o = parent->world().CreateObject(name, parent);
  o->SetActive(false);
  return o->AddComponent<eng::ParticleEmitter>();
}

}  // namespace

// A spurt big enough to see at phone size, then a few drops: reads as a wound
// without a stuck arrow dripping forever.
eng::GameObject* MakeBlood(eng::GameObject* parent, const std::string& name) {
  auto* e = Emitter(parent, name);
  // A burst that reads at arm's length on a phone: drops of 1.6 mm shrinking to 0.5 mm.
  e->burst = 48;
  e->rate = 20;
  e->loop = false;
  e->duration = 0.6f;
  e->lifetime = 0.8f;
  e->speed = 4.5f;
  e->spreadDeg = 75;
  e->directionDeg = 90;
  e->gravity = {0, -9};
  e->startSize = 0.45f;
  e->endSize = 0.14f;
  e->startColor = {0.8f, 0.02f, 0.05f, 1};
  e->endColor = {0.45f, 0, 0, 0};
  e->sortingOrder = 40;
  e->maxParticles = 90;
  return e->gameObject();
}

// Burns for as long as it is active: rises, yellow to dark red.
eng::GameObject* MakeFlame(eng::GameObject* parent, const std::string& name) {
  auto* e = Emitter(parent, name);
  e->rate = 28;
  e->lifetime = 0.45f;
  e->speed = 0.8f;
  e->spreadDeg = 35;
  e->directionDeg = 90;
  e->gravity = {0, 2.5f};
  e->startSize = 0.22f;
  e->endSize = 0.04f;
  e->startColor = {1.f, 0.8f, 0.2f, 1};
  e->endColor = {0.8f, 0.15f, 0.05f, 0};
  e->sortingOrder = 60;
  e->maxParticles = 30;
  return e->gameObject();
}

eng::GameObject* MakeKindle(eng::GameObject* parent, const std::string& name) {
  auto* e = Emitter(parent, name);
  e->burst = 10;
  e->rate = 0;
  e->loop = false;
  e->duration = 0.1f;
  e->lifetime = 0.3f;
  e->speed = 2.f;
  e->gravity = {0, 1};
  e->startSize = 0.12f;
  e->endSize = 0.02f;
  e->startColor = {1.f, 0.95f, 0.5f, 1};
  e->endColor = {1.f, 0.4f, 0.1f, 0};
  e->maxParticles = 12;
  return e->gameObject();
}

// The scatter head's shards.
eng::GameObject* MakeBurst(eng::GameObject* parent, const std::string& name) {
  auto* e = Emitter(parent, name);
  e->burst = 24;
  e->rate = 0;
  e->loop = false;
  e->duration = 0.05f;
  e->lifetime = 0.5f;
  e->speed = 6.f;
  e->spreadDeg = 180;
  e->gravity = {0, -4};
  e->startSize = 0.14f;
  e->endSize = 0.03f;
  e->startColor = {0.7f, 0.9f, 1.f, 1};
  e->endColor = {0.3f, 0.5f, 1.f, 0};
  e->maxParticles = 24;
  return e->gameObject();
}

eng::GameObject* MakeDust(eng::GameObject* parent, const std::string& name) {
  auto* e = Emitter(parent, name);
  e->burst = 26;
  e->rate = 0;
  e->loop = false;
  e->duration = 0.05f;
  e->lifetime = 0.7f;
  e->speed = 3.f;
  e->spreadDeg = 80;
  e->directionDeg = 90;
  e->gravity = {0, -2};
  e->startSize = 0.5f;
  e->endSize = 0.15f;
  e->startColor = {0.85f, 0.8f, 0.72f, 0.9f};
  e->endColor = {0.6f, 0.55f, 0.5f, 0};
  e->sortingOrder = 45;
  e->maxParticles = 26;
  return e->gameObject();
}

}  // namespace scenes
