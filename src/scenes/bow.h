#pragma once
// A bow's objects: the shaft that turns (with the bow picture and the four
// anchors as its children) and the string holder with its two halves. The bow
// behaviour itself is added by the caller (the player's or a bot's).
#include "engine/core/world.h"
#include "engine/render/sprite.h"

namespace scenes {

struct BowParts {
  eng::GameObject* bow = nullptr;     // carries the bow behaviour and its audio source
  eng::GameObject* shaft = nullptr;   // turns; its rotation points toward the drawn string
  eng::GameObject* string = nullptr;  // children 0 and 1: the string halves
  eng::GameObject* top = nullptr;
  eng::GameObject* bottom = nullptr;
  eng::GameObject* minDraw = nullptr;
  eng::GameObject* maxDraw = nullptr;
};

// `shaftRotation` 180 for a bow shooting right (the player), 0 shooting left.
BowParts BuildBow(eng::World& world, eng::GameObject* parent, eng::Vec2 localPos, float shaftRotation,
                  const eng::Sprite& picture, float tip, float minDrawX, float maxDrawX, int sorting);

// Where a fist holds the bow, in the shaft's frame.
eng::Vec2 BowGrip();

}  // namespace scenes
