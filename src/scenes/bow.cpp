/*
 * Builds a bow as a small tree of objects under a given parent and wires it to the scripts that
 * use it. BuildBow comes first: the BowParts it returns are what LinkBow hands to the bow
 * behaviour and LinkBowArm to the arm. The anchors hang on the shaft and so turn with it, while
 * the string hangs on the bow itself.
 */
#include "scenes/bow.h"

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_mechanics.h"
#include "game/player/hand_left0.h"
#include "scenes/sounds.h"

namespace scenes {
namespace {

eng::GameObject* Anchor(eng::World& w, const char* name, eng::GameObject* parent, eng::Vec2 at) {
  eng::GameObject* o = w.CreateObject(name, parent);
  o->SetLocalPosition({at, 0});
  return o;
}

eng::LineRenderer* StringHalf(eng::World& w, const char* name, eng::GameObject* holder, int sorting) {
  auto* line = w.CreateObject(name, holder)->AddComponent<eng::LineRenderer>();
  line->width = 0.07f;  // over two pixels on a phone: a string you can see
  line->color = {0.95f, 0.93f, 0.85f, 1};
  line->sortingOrder = sorting;
  return line;
}

}  // namespace

eng::Vec2 BowGrip() { return {-0.32f, 0.f}; }

// The picture is taller than the span between its tips: a tip of 0.95 puts the anchors 1.9 apart
// and makes the picture 1.9 / 0.906, about 2.1, high.
BowParts BuildBow(eng::World& w, eng::GameObject* parent, const BowDef& def) {
  BowParts p;
  p.bow = w.CreateObject("bow", parent);
  p.bow->SetLocalPosition({def.at, 0});
  p.bow->AddComponent<eng::AudioSource>();

  p.shaft = w.CreateObject("shaft", p.bow);
  p.shaft->SetLocalRotation(def.shaftRotation);
  auto* sr = p.shaft->AddComponent<eng::SpriteRenderer>();
  sr->sprite = def.picture;
  // The picture's tips sit at x 0 of the shaft, its grip at BowGrip().
  sr->size = {0.45f, 2 * def.tip / 0.906f};
  sr->offset = {-0.19f, 0};
  sr->sortingOrder = def.sorting;
  p.top = Anchor(w, "top", p.shaft, {0, def.tip});
  p.bottom = Anchor(w, "bottom", p.shaft, {0, -def.tip});
  p.minDraw = Anchor(w, "minDraw", p.shaft, {def.minDrawX, 0});
  p.maxDraw = Anchor(w, "maxDraw", p.shaft, {def.maxDrawX, 0});

  p.string = w.CreateObject("string", p.bow);
  const int stringSorting = def.stringSorting.value_or(def.sorting + 1);
  // Keep upper before lower: the halves are known by their child index, 0 and 1.
  StringHalf(w, "stringUpper", p.string, stringSorting);
  StringHalf(w, "stringLower", p.string, stringSorting);
  return p;
}

void LinkBow(game::BowMechanics& script, const BowParts& bow, eng::GameObject* arrow) {
  script.BowShaft = bow.shaft;
  script.BowString = bow.string;
  script.TopAnchor = bow.top;
  script.BottomAnchor = bow.bottom;
  script.MinDrawAnchor = bow.minDraw;
  script.MaxDrawAnchor = bow.maxDraw;
  script.Arrow = arrow;
  script.KnockClips = Sounds().knock;
  script.FireClips = Sounds().release;
}

void LinkBowArm(eng::GameObject* upperArm, const BowParts& bow) {
  auto* follow = upperArm->AddComponent<game::HandLeft0>();
  follow->bowShaftTran = bow.shaft;
  // The arm must already have its rigid body, which BuildFigure gives every part.
  follow->handLeft0Rigi = upperArm->GetComponent<eng::Rigidbody2D>();
}

}  // namespace scenes
