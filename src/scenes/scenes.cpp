/*
 * Pairs each scene name with a plain function that builds its objects in code.
 */
#include "scenes/scenes.h"

#include "game/match/names.h"

namespace scenes {

void RegisterScenes(eng::World& world) {
  world.RegisterScene(game::Scenes::kMainScreen, BuildMainScreen);
  world.RegisterScene(game::Scenes::kSettingScreen, BuildSettingScreen);
}

}  // namespace scenes
