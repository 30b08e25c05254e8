#pragma once
// The bots' templates: the figure with its vitals, bow, aim, limb, ballast and
// balance scripts; the standing block with its stand "bot_stand"; the helmet.
#include "engine/core/world.h"

namespace scenes {

struct BotTemplates {
  eng::GameObject* bot = nullptr;     // inactive, tag "bot"
  eng::GameObject* block = nullptr;   // inactive, kinematic until released
  eng::GameObject* helmet = nullptr;  // inactive
};

BotTemplates BuildBotTemplates(eng::World& world);

// A bot placed from the start: a clone of the template named "bot" at `spot`,
// with its block 8 below (both active), the block's BotStats link set.
eng::GameObject* PlaceBot(eng::World& world, const BotTemplates& templates, eng::Vec2 spot);

}  // namespace scenes
