#pragma once
// One run of the game for the local games service's tests: a world with the
// local client set up as the game does it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/services/local_games.h"
#include "engine/ui/ui_module.h"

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

}  // namespace service_test
