#pragma once
// A bow's objects: the shaft that turns (with the bow picture and the four
// anchors as its children) and the string holder with its two halves. The bow
// behaviour itself is added by the caller (the player's or a bot's) and handed
// the parts with LinkBow.
#include <optional>

#include "engine/core/world.h"
#include "engine/render/sprite.h"

namespace game {
class BowMechanics;
}  // namespace game

namespace scenes {

struct BowDef {
  eng::Vec2 at{};             // in the parent's frame
  float shaftRotation = 180;  // 180 shoots right (the player), 0 left (bots)
  eng::Sprite picture{};
  float tip = 0.95f;                 // half the bow's height: where the string ends
  float minDrawX = 0.15f;            // the string's rest point, shaft-local
  float maxDrawX = 1.f;              // the full-draw anchor, shaft-local
  int sorting = 18;                  // the bow picture
  std::optional<int> stringSorting;  // none: one above the picture
};

struct BowParts {
  eng::GameObject* bow = nullptr;     // carries the bow behaviour and its audio source
  eng::GameObject* shaft = nullptr;   // turns; its rotation points toward the drawn string
  eng::GameObject* string = nullptr;  // children 0 and 1: the string halves
  eng::GameObject* top = nullptr;
  eng::GameObject* bottom = nullptr;
  eng::GameObject* minDraw = nullptr;
  eng::GameObject* maxDraw = nullptr;
};

BowParts BuildBow(eng::World& world, eng::GameObject* parent, const BowDef& def);

// Hands the bow behaviour its parts, the arrow template it clones per shot and
// the shared knock and release clips.
void LinkBow(game::BowMechanics& script, const BowParts& bow, eng::GameObject* arrow);

// The bow arm's upper part turns after the bow's shaft.
void LinkBowArm(eng::GameObject* upperArm, const BowParts& bow);

// Where a fist holds the bow, in the shaft's frame.
eng::Vec2 BowGrip();

}  // namespace scenes
