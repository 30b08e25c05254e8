#include "scenes/bow.h"

#include "engine/audio/audio.h"
#include "engine/render/components.h"

namespace scenes {
namespace {

eng::GameObject* Anchor(eng::World& w, const char* name, eng::GameObject* parent, eng::Vec2 at) {
  eng::GameObject* o = w.CreateObject(name, parent);
  o->SetLocalPosition({at, 0});
  return o;
}

eng::LineRenderer* StringHalf(eng::World& w, const char* name, eng::GameObject* holder, int sorting) {
  auto* line = w.CreateObject(name, holder)->AddComponent<eng::LineRenderer>();
  line->width = 0.035f;
  line->color = {0.95f, 0.93f, 0.85f, 1};
  line->sortingOrder = sorting;
  return line;
}

}  // namespace

eng::Vec2 BowGrip() { return {-0.32f, 0.f}; }

BowParts BuildBow(eng::World& w, eng::GameObject* parent, eng::Vec2 localPos, float shaftRotation,
                  const eng::Sprite& picture, float tip, float minDrawX, float maxDrawX, int sorting) {
  BowParts p;
  p.bow = w.CreateObject("bow", parent);
  p.bow->SetLocalPosition({localPos, 0});
  p.bow->AddComponent<eng::AudioSource>();

  p.shaft = w.CreateObject("shaft", p.bow);
  p.shaft->SetLocalRotation(shaftRotation);
  auto* sr = p.shaft->AddComponent<eng::SpriteRenderer>();
  sr->sprite = picture;
  // The picture's tips sit at x 0 of the shaft, its grip at BowGrip().
  sr->size = {0.45f, 2 * tip / 0.906f};
  sr->offset = {-0.19f, 0};
  sr->sortingOrder = sorting;
  p.top = Anchor(w, "top", p.shaft, {0, tip});
  p.bottom = Anchor(w, "bottom", p.shaft, {0, -tip});
  p.minDraw = Anchor(w, "minDraw", p.shaft, {minDrawX, 0});
  p.maxDraw = Anchor(w, "maxDraw", p.shaft, {maxDrawX, 0});

  p.string = w.CreateObject("string", p.bow);
  StringHalf(w, "stringUpper", p.string, sorting + 1);
  StringHalf(w, "stringLower", p.string, sorting + 1);
  return p;
}

}  // namespace scenes
