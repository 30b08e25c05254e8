#pragma once
// A duel reduced to what the services see: "adMob" and "GPG" as the first scene
// holds them, the manager on "total" with its pause panel, and the player's vitals
// whose game over reports to both.
#include <gtest/gtest.h>

#include "engine/services/house_ads.h"
#include "engine/services/local_games.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "game/services/ad_mob.h"
#include "game/services/gpg.h"
#include "support/service_fixtures.h"

namespace services_test {

struct DuelScene {
  game::Manager* manager = nullptr;
  game::PlayerStats* player = nullptr;
  eng::GameObject* panelPause = nullptr;
  game::AdMob* adMob = nullptr;
  game::GPG* gpg = nullptr;
};

inline DuelScene* gDuel = nullptr;

inline void BuildDuel(eng::World& w) {
  DuelScene& s = *gDuel;
  s = DuelScene{};
  s.adMob = w.CreateObject(game::Names::kAdMob)->AddComponent<game::AdMob>();
  s.gpg = w.CreateObject(game::Names::kGPG)->AddComponent<game::GPG>();
  s.manager = w.CreateObject(game::Names::kTotal)->AddComponent<game::Manager>();
  s.panelPause = w.CreateObject("panelPause");
  s.panelPause->SetActive(false);
  s.manager->panelPause = s.panelPause;
  s.player = w.CreateObject(game::Names::kPlayer)->AddComponent<game::PlayerStats>();
  s.player->Manager = s.manager;
  s.player->hp = 10;
}

class DuelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::SetHeadless(false);
    eng::Settings::UseMemoryOnly();
    gDuel = &scene;
    world.GetOrCreateModule<eng::InputModule>();
    world.GetOrCreateModule<eng::UIModule>();
    eng::HouseAds().loadDelaySeconds = 0;
    world.RegisterScene(game::Scenes::kMainScreen, BuildDuel);
  }
  void TearDown() override {
    gDuel = nullptr;
    eng::Settings::UseMemoryOnly();
  }
  // Loads the duel with a stored best score and runs its first frame.
  void Load(int storedBest) {
    eng::Settings::SetInt(game::Keys::kScoreBest, storedBest);
    world.LoadSceneNow(game::Scenes::kMainScreen);
    Settle();
  }
  // Lets background work finish and its results arrive.
  void Settle() {
    for (int k = 0; k < 3; ++k) {
      eng::HouseAds().Drain();
      eng::LocalGames().Drain();
      world.Frame(1.f / 60);
    }
  }
  void GameOver() {
    scene.player->hp = 0;
    world.Frame(1.f / 60);
  }
  void CloseAd() {
    service_test::Inject(world, "0 down 20 20\n1 up\n");
    service_test::Frames(world, 2);
  }
  game::AdMob& Ads() { return *game::AdMob::instance; }

  eng::World world;
  DuelScene scene;
};

}  // namespace services_test
