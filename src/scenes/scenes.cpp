#include "scenes/scenes.h"

#include "game/match/names.h"

void RegisterScenes(eng::World& world) {
  world.RegisterScene(game::Scenes::kMainScreen, BuildMainScreen);
  world.RegisterScene(game::Scenes::kSettingScreen, BuildSettingScreen);
}
