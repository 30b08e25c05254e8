#include "duel_fixture.h"
#include "engine/storage/config.h"

using namespace eng;
using game::AdMob;
using service_test::LogCapture;
using services_test::DuelTest;

namespace {

class AdMobTest : public DuelTest {};

}  // namespace

TEST_F(AdMobTest, BelowBestFiveNothingIsRequestedButEveryStopIsLogged) {
  Load(4);
  LogCapture log;
  Ads().GameStart();
  Settle();
  EXPECT_EQ(HouseAds().loadsStarted(), 0);
  scene.manager->Pause();
  EXPECT_FALSE(HouseAds().showing());
  scene.manager->Pause();  // resume
  GameOver();
  EXPECT_EQ(log.Count("Show ads"), 2);  // the count is never reset
  EXPECT_EQ(Ads().i, 1);
  EXPECT_EQ(HouseAds().shownCount(), 0);
}

TEST_F(AdMobTest, ShownOnPauseAndNotAgainAtThatMatchsGameOver) {
  Load(5);
  LogCapture log;
  Ads().GameStart();
  Settle();
  EXPECT_EQ(HouseAds().loadsStarted(), 1);
  ASSERT_TRUE(Ads().interstitial && Ads().interstitial->IsLoaded());
  scene.manager->Pause();
  EXPECT_TRUE(HouseAds().showing());
  EXPECT_EQ(Ads().i, 0);
  EXPECT_EQ(log.Count("Show ads"), 1);
  world.Frame(1.f / 60);
  CloseAd();
  EXPECT_EQ(Time::scale(), 0.f);  // still paused: the pause panel is up
  EXPECT_TRUE(scene.panelPause->activeSelf());
  scene.manager->Pause();
  EXPECT_EQ(Time::scale(), 1.f);
  GameOver();
  EXPECT_FALSE(HouseAds().showing());
  EXPECT_EQ(HouseAds().shownCount(), 1);
  EXPECT_EQ(log.Count("Show ads"), 1);
}

TEST_F(AdMobTest, AdLoadedAfterTheMatchWaitsForTheNextStopWithoutNewRequest) {
  Load(9);
  HouseAds().loadDelaySeconds = 0.5f;  // still loading at the game over just after
  LogCapture log;
  Ads().GameStart();
  GameOver();  // not loaded yet: nothing shown, the count stays
  EXPECT_EQ(HouseAds().shownCount(), 0);
  EXPECT_EQ(Ads().i, 1);
  for (int k = 0; k < 40; ++k) Settle();  // the round trip of 0.5 s has passed in game time too
  ASSERT_TRUE(Ads().interstitial->IsLoaded());
  Ads().GameStart();  // the next match
  EXPECT_EQ(Ads().i, 2);
  EXPECT_EQ(HouseAds().loadsStarted(), 1);  // the loaded ad waits; no new request
  Ads().GameEnd();
  EXPECT_TRUE(HouseAds().showing());
  EXPECT_EQ(Ads().i, 0);
  EXPECT_EQ(log.Count("Show ads"), 2);
}

TEST_F(AdMobTest, GameEndBeforeAnyMatchDoesNothing) {
  Load(50);
  LogCapture log;
  Ads().GameEnd();
  EXPECT_EQ(log.Count("Show ads"), 0);
  EXPECT_FALSE(Ads().interstitial->IsLoaded());  // the placeholder answers no
}

TEST_F(AdMobTest, ALaterLoadsAdMobDoesNotReplaceTheSurvivor) {
  Load(5);
  AdMob* first = scene.adMob;
  ASSERT_EQ(AdMob::instance.get(), first);
  first->i = 3;
  world.LoadSceneNow(game::Scenes::kMainScreen);
  Settle();
  AdMob* second = scene.adMob;
  EXPECT_NE(second, first);
  EXPECT_EQ(AdMob::instance.get(), first);
  EXPECT_EQ(first->i, 3);  // the survivor kept its count
  EXPECT_TRUE(first->gameObject()->keepOnLoad());
  EXPECT_FALSE(second->gameObject()->keepOnLoad());
  EXPECT_NE(second->interstitial, nullptr);       // it still ran its own set-up
  world.LoadSceneNow(game::Scenes::kMainScreen);  // the ordinary copy goes with its scene
  int named = 0;
  for (GameObject* o : world.Objects()) named += o->name == game::Names::kAdMob && !o->destroyPending();
  EXPECT_EQ(named, 2);  // the survivor and the newest scene's copy
  EXPECT_EQ(Find(game::Names::kAdMob), first->gameObject());
}

TEST_F(AdMobTest, RequestUsesTheConfiguredAdUnit) {
  Load(5);
  Config::Set("ad_unit_id", "ca-app-pub-9999999999999999/8888888888");
  Ads().GameStart();
  EXPECT_EQ(Ads().interstitial->adUnitId(), "ca-app-pub-9999999999999999/8888888888");
  Config::Reset();
  Ads().interstitial.reset();
  Ads().InterstitialRequest();
  EXPECT_EQ(Ads().interstitial->adUnitId(), "ca-app-pub-0000000000000000/0000000000");  // the documented default
}
