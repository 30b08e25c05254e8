/*
 * Checks the rate button and the leaderboard button. The rate tests replace the URL opener with
 * one that records addresses, so a tap can be compared with the exact link and no browser is
 * opened. The leaderboard test taps its button and asks the local games service whether its screen
 * is up.
 */
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/services/local_games.h"
#include "engine/storage/config.h"
#include "engine/storage/settings.h"
#include "game/match/names.h"
#include "game/services/gpg.h"
#include "game/ui/leaderboard_ui.h"
#include "game/ui/rate_ui.h"
#include "support/service_fixtures.h"

using namespace eng;

namespace {

class RateUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config::Reset();
    // The opener captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    App::SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    // The identifier belongs to the whole process, so it is kept here and put back in TearDown.
    previousId = App::Identifier();
  }
  void TearDown() override {
    App::SetUrlOpener(nullptr);
    App::SetIdentifier(previousId);
    Config::Reset();
  }
  std::vector<std::string> opened;
  std::string previousId;
  World world;
};

}  // namespace

TEST_F(RateUITest, OpensTheStorePageOfTheRunningApp) {
  auto* rate = world.CreateObject("rate")->AddComponent<game::RateUI>();
  const struct {
    const char* id;
    const char* url;
  } cases[] = {
      {"com.tallowmoor.game", "https://play.google.com/store/apps/details?id=com.tallowmoor.game&hl=en"},
      {"org.other.pkg", "https://play.google.com/store/apps/details?id=org.other.pkg&hl=en"},
      // An identifier can never add a parameter or leave the page.
      {"x&hl=de#top", "https://play.google.com/store/apps/details?id=x%26hl%3Dde%23top&hl=en"},
  };
  for (const auto& c : cases) {
    App::SetIdentifier(c.id);
    // Emptied so that the size check counts this tap alone.
    opened.clear();
    rate->RateUITap();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], c.url);
  }
}

TEST_F(RateUITest, StoreHostComesFromTheSettings) {
  App::SetIdentifier("com.tallowmoor.game");
  Config::Set("store_host", "store.example:8443");
  // A component without a world is enough, as the link is built from the configured host and the
  // app identifier.
  game::RateUI().RateUITap();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://store.example:8443/store/apps/details?id=com.tallowmoor.game&hl=en");
}

TEST_F(RateUITest, AHostThatIsNotAPlainNameOpensNothing) {
  service_test::LogCapture log;
  // With a slash and a question mark in the host, the fixed store path would end up inside the
  // query of another page, so the value is refused and logged.
  Config::Set("store_host", "evil.example/phish?");
  game::RateUI().RateUITap();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(log.Any("store_host"));
}

TEST(LeaderboardUI, OpensTheLeaderboardScreenThroughGPG) {
  Settings::UseMemoryOnly();
  World world;
  world.CreateObject(game::Names::kGPG)->AddComponent<game::GPG>();
  auto* button = world.CreateObject("leaderboardButton")->AddComponent<game::LeaderboardUI>();
  // Gives the GPG component its first frame before the button needs it.
  world.Frame(1.f / 60);
  button->LeaderboardUITap();  // before sign-in has finished: still asks the service
  EXPECT_EQ(LocalGames().screensShown(), 1);
  EXPECT_TRUE(LocalGames().showing());
}
