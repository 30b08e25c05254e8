#pragma once
// The real duel scene in a headless world: settings in memory, the scenes
// registered, frames of 1/60 s, and pointer input fed through the input module.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/render/components.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "scenes/scenes.h"
#include "support/input_driver.h"

namespace scenetest {

constexpr float kFrame = 1.f / 60;

struct DuelFixture : ::testing::Test {
  eng::World world;
  void SetUp() override {
    eng::Settings::UseMemoryOnly();
    eng::Random::Seed(7);
    scenes::RegisterScenes(world);
    world.GetOrCreateModule<eng::InputModule>();
    world.GetOrCreateModule<eng::UIModule>();  // taps reach buttons as in the game
    testsupport::Driver(world);
  }
  void Load(const std::string& scene = "MainScreen") { world.LoadSceneNow(scene); }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) world.Frame(kFrame);
  }
  testsupport::InputDriver& input() { return testsupport::Driver(world); }
  // Screen pixels of a world point through the scene's camera.
  eng::Vec2 Screen(eng::Vec2 p) const { return eng::Camera::main()->WorldToScreen(p); }
};

}  // namespace scenetest
