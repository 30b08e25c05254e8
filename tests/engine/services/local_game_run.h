#pragma once
// One run of the game for the local games service's tests: a world with the
// local client set up as the game does it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/services/local_games.h"
#include "engine/services/screen_overlay.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "support/service_fixtures.h"

namespace service_test {

inline const std::string kBoard = "CgkIlocal000EAIQAQ";

struct GameRun {
  eng::World world;
  eng::LocalGamesClient* games = nullptr;
  GameRun() {
    world.GetOrCreateModule<eng::InputModule>();
    world.GetOrCreateModule<eng::UIModule>();
    games = &eng::LocalGames();
    games->Initialize(eng::GamesClientConfigBuilder().Build());
    games->Activate();
  }
  // Lets file work finish and its results arrive.
  void Settle() {
    for (int k = 0; k < 3; ++k) {
      games->Drain();
      world.Frame(1.f / 60);
    }
  }
  bool SignIn() {
    int result = -1;
    eng::Social::AuthenticateLocalUser([&](bool ok) { result = ok; });
    EXPECT_EQ(result, -1);  // never inside the call
    Settle();
    return result == 1;
  }
  int Report(int64_t score, const std::string& board = kBoard) {
    int result = -1;
    eng::Social::ReportScore(score, board, [&](bool ok) { result = ok; });
    Settle();
    return result;
  }
};

// Settings in a scratch folder and screens drawn as in a window: a player's
// first run on a device. Put back to memory-only after each test.
class OnDiskSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetHeadless(false);
    ASSERT_TRUE(eng::Settings::Open(dir.path()));
  }
  void TearDown() override {
    eng::Settings::UseMemoryOnly();
    eng::SetHeadless(false);
  }
  ScratchDir dir;
};

}  // namespace service_test
