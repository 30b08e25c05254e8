#include <gtest/gtest.h>

#include "engine/input/input_module.h"
#include "engine/services/house_ads.h"
#include "engine/ui/ui_module.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::Frames;
using service_test::Inject;
using service_test::LogCapture;

namespace {

const std::string kUnit = "ca-app-pub-1234567890123456/1234567890";
const std::string kDevice = "0123456789ABCDEF0123456789ABCDEF";

// Counts frames of scaled time through a delayed call, to see the game freeze.
class Ticker : public Behaviour<Ticker> {
 public:
  int ticks = 0;
  void OnFrame() override {
    if (Time::delta() > 0) ++ticks;
  }
};

class HouseAdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHeadless(false);  // wait for a tap unless a test says otherwise
    world.GetOrCreateModule<InputModule>();
    world.GetOrCreateModule<UIModule>();
    ads = &HouseAds();
    ads->loadDelaySeconds = 0;
    ticker = world.CreateObject("ticker")->AddComponent<Ticker>();
  }
  void TearDown() override { SetHeadless(false); }

  // Loads an ad and lets its completion arrive through the main-thread queue.
  std::shared_ptr<InterstitialAd> Loaded(const std::string& device = kDevice) {
    auto ad = ads->CreateInterstitial(kUnit);
    ad->LoadAd(AdRequestBuilder().AddTestDevice(device).Build());
    ads->Drain();
    world.Frame(1.f / 60);
    return ad;
  }
  GameObject* Overlay() { return ads->overlay().Root(); }

  World world;
  HouseAdClient* ads = nullptr;
  Ticker* ticker = nullptr;
};

}  // namespace

TEST(AdIds, UnitAndDeviceFormats) {
  EXPECT_TRUE(IsValidAdUnitId("ca-app-pub-0000000000000000/0000000000"));
  for (const char* bad : {"", "ca-app-pub-000000000000000/0000000000", "ca-app-pub-0000000000000000/000000000",
                          "ca-app-pub-000000000000000a/0000000000", "ca-app-pub-0000000000000000-0000000000",
                          "ca-app-xyz-0000000000000000/0000000000", "ca-app-pub-0000000000000000/00000000000"})
    EXPECT_FALSE(IsValidAdUnitId(bad)) << bad;
  EXPECT_TRUE(IsValidTestDeviceId(kDevice));
  for (const char* bad : {"", "0123456789abcdef0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDE",
                          "0123456789ABCDEF0123456789ABCDEFF", "G123456789ABCDEF0123456789ABCDEF"})
    EXPECT_FALSE(IsValidTestDeviceId(bad)) << bad;
}

TEST_F(HouseAdsTest, LoadCompletesOnlyThroughTheMainThreadQueue) {
  auto ad = ads->CreateInterstitial(kUnit);
  ad->LoadAd(AdRequestBuilder().AddTestDevice(kDevice).Build());
  EXPECT_FALSE(ad->IsLoaded());  // returns at once
  ads->Drain();
  EXPECT_FALSE(ad->IsLoaded());  // the worker is done, but only posted its result
  world.Frame(1.f / 60);
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(ads->loadsStarted(), 1);
}

TEST_F(HouseAdsTest, EmptyOrMalformedUnitNeverLoads) {
  LogCapture log;
  auto placeholder = ads->CreateInterstitial("");
  placeholder->LoadAd(AdRequest{});
  auto bad = ads->CreateInterstitial("ca-app-pub-12/34");
  bad->LoadAd(AdRequest{});
  ads->Drain();
  Frames(world, 2);
  EXPECT_FALSE(placeholder->IsLoaded());
  EXPECT_FALSE(bad->IsLoaded());
  EXPECT_EQ(ads->loadsStarted(), 0);
  ASSERT_EQ(log.lines.size(), 1u);                                      // the empty placeholder is not a fault
  EXPECT_EQ(log.lines[0].find("ca-app-pub-12/34"), std::string::npos);  // the value stays out of the log
}

TEST_F(HouseAdsTest, ShownAdFreezesTheGameUntilTapped) {
  auto ad = Loaded();
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded());  // spent
  EXPECT_TRUE(Overlay()->activeSelf());
  Frames(world, 30);
  const int ticks = ticker->ticks;
  Frames(world, 30);
  EXPECT_EQ(ticker->ticks, ticks);  // frozen behind the ad
  EXPECT_EQ(Time::scale(), 0.f);
  EXPECT_TRUE(ads->showing());

  Inject(world, "0 down 300 200\n1 up\n");
  Frames(world, 2);
  EXPECT_FALSE(ads->showing());
  EXPECT_FALSE(Overlay()->activeSelf());
  EXPECT_EQ(Time::scale(), 1.f);
  Frames(world, 3);
  EXPECT_GT(ticker->ticks, ticks);

  ad->Show();  // a spent ad shows nothing
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(ads->shownCount(), 1);
}

TEST_F(HouseAdsTest, TheTapOnTheAdDoesNotReachButtonsBelow) {
  struct Counter : Behaviour<Counter> {
    int taps = 0;
    void Hit() { ++taps; }
  };
  GameObject* below = world.CreateObject("resumeButton");
  auto* rect = below->AddComponent<UIRect>();
  rect->anchor = {0.08f, 0.1f};  // in a corner, clear of the ad's card: only the backdrop covers it
  rect->size = {120, 60};
  auto* counter = below->AddComponent<Counter>();
  below->AddComponent<Button>()->Bind(counter, &Counter::Hit);
  auto ad = Loaded();
  ad->Show();
  world.Frame(1.f / 60);
  Inject(world, "0 tap resumeButton\n");
  Frames(world, 3);
  EXPECT_EQ(counter->taps, 0);
  EXPECT_FALSE(ads->showing());
  Inject(world, "0 tap resumeButton\n");  // with the ad gone it works again
  Frames(world, 3);
  EXPECT_EQ(counter->taps, 1);
}

TEST_F(HouseAdsTest, ThePaceTheGameAskedForComesBackAfterTheAd) {
  // A pause shows the ad and then stops time itself: closing the ad keeps it paused.
  auto ad = Loaded();
  ad->Show();
  Time::SetScale(0);
  Frames(world, 5);
  Inject(world, "0 key back\n");
  Frames(world, 1);
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(Time::scale(), 0.f);

  // A game that resumes itself while the ad shows (the back key's pause toggle)
  // is held until the ad closes, then runs.
  Time::SetScale(1);
  auto second = Loaded();
  second->Show();
  Frames(world, 3);
  Time::SetScale(1);
  world.Frame(1.f / 60);
  EXPECT_EQ(Time::scale(), 0.f);
  Inject(world, "0 down 10 10\n1 up\n");
  Frames(world, 2);
  EXPECT_EQ(Time::scale(), 1.f);
}

TEST_F(HouseAdsTest, TheTapThatOpenedTheAdDoesNotCloseIt) {
  auto ad = Loaded();
  Inject(world, "0 down 300 200\n1 up\n");
  world.Frame(1.f / 60);
  ad->Show();  // opened while the finger is down
  Frames(world, 5);
  EXPECT_TRUE(ads->showing());
}

TEST_F(HouseAdsTest, HeadlessAdClosesItselfAfterThreeSecondsOfUnscaledTime) {
  SetHeadless(true);
  auto ad = Loaded();
  ad->Show();
  Frames(world, 150);  // 2.5 s
  EXPECT_TRUE(ads->showing());
  EXPECT_EQ(Time::scale(), 0.f);
  Frames(world, 40);  // past 3 s
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(Time::scale(), 1.f);
}

TEST_F(HouseAdsTest, TestDeviceRequestsShowATestAd) {
  LogCapture log;
  auto ad = Loaded("not-a-device");
  EXPECT_TRUE(log.Any("test device id"));
  ad->Show();
  GameObject* badge = Overlay()->FindChild("houseAdBadge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->GetComponent<Label>()->text, "Ad");
  ads->overlay().Close();
  auto test = Loaded(kDevice);
  test->Show();
  EXPECT_EQ(badge->GetComponent<Label>()->text, "Test ad");
}

TEST_F(HouseAdsTest, OverlayIsKeptAcrossSceneLoadsAndReused) {
  world.RegisterScene("A", [](World& w) { w.CreateObject("sceneThing"); });
  auto ad = Loaded();
  ad->Show();
  ads->overlay().Close();
  GameObject* first = Overlay();
  world.LoadSceneNow("A");
  EXPECT_EQ(Overlay(), first);
  int named = 0;
  for (GameObject* o : world.Objects()) named += o->name == "houseAd";
  EXPECT_EQ(named, 1);
}

TEST_F(HouseAdsTest, DroppedSlotAndStoppedClientAreHarmless) {
  ads->loadDelaySeconds = 0.05f;
  auto ad = ads->CreateInterstitial(kUnit);
  ad->LoadAd(AdRequest{});
  ad.reset();  // the game dropped it: the late result finds nothing
  ads->Drain();
  for (int i = 0; i < 10; ++i) world.Frame(1.f / 60);
  EXPECT_FALSE(Overlay() && Overlay()->activeSelf()) << "a dropped slot's answer showed an ad";

  // A client stopped while a load still "fetches" for an hour: its world's
  // teardown interrupts the wait (were it not, this test would hang until the
  // test runner's time-out fails it).
  {
    World inner;
    auto& client = inner.GetOrCreateModule<HouseAdClient>();
    client.loadDelaySeconds = 3600;
    auto late = client.CreateInterstitial(kUnit);
    late->LoadAd(AdRequest{});
    inner.Frame(1.f / 60);
    EXPECT_FALSE(late->IsLoaded());
  }
  world.Frame(1.f / 60);  // the outer world goes on untouched
  EXPECT_GT(ticker->ticks, 0);
}

TEST_F(HouseAdsTest, HeadlessLoadIsReadyAfterTheDelayInGameTime) {
  SetHeadless(true);
  ads->loadDelaySeconds = 0.5f;  // 30 frames at 60 fps
  auto ad = ads->CreateInterstitial(kUnit);
  ad->LoadAd(AdRequest{});
  Frames(world, 28);
  EXPECT_FALSE(ad->IsLoaded());
  Frames(world, 4);
  EXPECT_TRUE(ad->IsLoaded());
}

TEST_F(HouseAdsTest, PausedGameStillCountsTheRoundTrip) {
  SetHeadless(true);
  ads->loadDelaySeconds = 0.5f;
  Time::SetScale(0);
  auto ad = ads->CreateInterstitial(kUnit);
  ad->LoadAd(AdRequest{});
  Frames(world, 40);
  EXPECT_TRUE(ad->IsLoaded());  // unscaled time: an ad may finish loading during a pause
  Time::SetScale(1);
}
