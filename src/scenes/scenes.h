#pragma once
// Builders of the game's scenes, registered by name with the world.
#include "engine/core/world.h"

namespace scenes {

// Registers every scene of the game ("MainScreen", "SettingScreen") with the world.
void RegisterScenes(eng::World& world);

// "MainScreen": the duel.
void BuildMainScreen(eng::World& world);

// "SettingScreen": the shop.
void BuildSettingScreen(eng::World& world);

}  // namespace scenes
