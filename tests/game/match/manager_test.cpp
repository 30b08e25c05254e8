/*
 * Tests the match manager: score, best score, coins, pause, restart and the move between the duel
 * and the shop. A small scene is built by a registered function each time a scene is loaded, and
 * the manager's first frame then reads the settings and fills the labels. Coins and records are
 * written to settings at each kill, so a reload must show them again. Pausing works through the
 * global time scale, which also holds back the delayed restart.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/storage/settings.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/services/ad_mob.h"
#include "support/input_driver.h"

using namespace eng;
using game::Manager;

namespace {

constexpr float kFrame = 1.f / 60;

// Fixture scene: the manager on "total" with its two labels, two animators and
// the pause panel, as the duel and the shop both hold it.
struct MatchScene {
  Manager* manager = nullptr;
  Label* best = nullptr;
  Label* score = nullptr;
  Animator* logo = nullptr;
  Animator* scoreAnim = nullptr;
  GameObject* panel = nullptr;
};

// The scene builder receives only the world, so it reaches the fixture's record through this
// pointer. It must be set before a scene is loaded and is cleared after each test.
MatchScene* gScene = nullptr;

// Runs at every load and overwrites the pointers in the record, so after a reload they refer to
// the new objects. The manager's references are wired here, before its first frame uses them.
void BuildMatchScene(World& w) {
  MatchScene& s = *gScene;
  auto* total = w.CreateObject(game::Names::kTotal);
  s.manager = total->AddComponent<Manager>();
  s.best = w.CreateObject("bestLabel")->AddComponent<Label>();
  s.score = w.CreateObject("scoreLabel")->AddComponent<Label>();
  // A marker text: if it is still there later, the manager did not write this label.
  s.score->text = "untouched";
  s.logo = w.CreateObject("logo")->AddComponent<Animator>();
  s.scoreAnim = w.CreateObject("scoreShow")->AddComponent<Animator>();
  s.scoreAnim->SetBool(game::Flags::kIsScore, true);  // shows whether the manager wrote it
  s.panel = w.CreateObject("panelPause");
  s.panel->SetActive(false);
  s.manager->scoreUIText = s.best;
  s.manager->_scoreUIText = s.score;
  s.manager->logoAmin = s.logo;
  s.manager->scoreAmin = s.scoreAnim;
  s.manager->panelPause = s.panel;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any load, so each test starts from empty settings and writes nothing to disk.
    Settings::UseMemoryOnly();
    gScene = &scene;
    world.RegisterScene(game::Scenes::kMainScreen, BuildMatchScene);
    world.RegisterScene(game::Scenes::kSettingScreen, BuildMatchScene);
  }
  void TearDown() override { gScene = nullptr; }
  void Load(const char* name) {
    world.LoadSceneNow(name);
    world.Frame(kFrame);  // the manager's first frame
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame; without it, a product slightly below a whole number
    // would lose one.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) world.Frame(kFrame);
  }
  World world;
  MatchScene scene;
};

}  // namespace

// With nothing stored, the best score and the coins fall back to 0. The main scene also writes
// both animator flags, seen here by the score flag leaving the true it was given.
TEST_F(ManagerTest, FreshInstallStartsWithNothing) {
  Load(game::Scenes::kMainScreen);
  EXPECT_EQ(scene.manager->scoreBest, 0);
  EXPECT_EQ(scene.manager->coin, 0);
  EXPECT_EQ(scene.best->text, "best score 0");
  EXPECT_EQ(scene.score->text, "score 0");
  EXPECT_TRUE(scene.logo->GetBool(game::Flags::kIsLogo));
  EXPECT_FALSE(scene.scoreAnim->GetBool(game::Flags::kIsScore));
  EXPECT_EQ(Time::targetFrameRate(), 60);
}

// The payout is chosen by the score after the kill: the kill from 9 to 10 already pays 5. From 10
// on it is 5 coins per full ten, so 100 to 109 pay 50.
TEST_F(ManagerTest, PayoutPerKillFollowsTheScoreAfterTheKill) {
  struct Row {
    int first, last, coins;
  } table[] = {{1, 9, 1}, {10, 19, 5}, {20, 29, 10}, {30, 39, 15}, {100, 109, 50}};
  Load(game::Scenes::kMainScreen);
  Manager& m = *scene.manager;
  for (const Row& row : table) {
    for (int s = row.first; s <= row.last; ++s) {
      // Set one below the target so that the single call brings the score to exactly s.
      m.score = s - 1;
      int before = m.coin;
      m.ScorePlus();
      EXPECT_EQ(m.score, s);
      EXPECT_EQ(m.coin - before, row.coins) << "kill bringing the score to " << s;
      EXPECT_EQ(Settings::GetInt(game::Keys::kCoin), m.coin);
    }
  }
}

// With a stored best of 2, the second kill only equals it and writes nothing new; the third stores
// 3. Four kills at 1 coin each take the coins from 7 to 11.
TEST_F(ManagerTest, NewRecordIsStoredAtEveryKillAndTheLabelMovesWithIt) {
  Settings::SetInt(game::Keys::kScoreBest, 2);
  Settings::SetInt(game::Keys::kCoin, 7);
  Load(game::Scenes::kMainScreen);
  Manager& m = *scene.manager;
  EXPECT_EQ(m.coin, 7);
  EXPECT_EQ(scene.best->text, "best score 2");

  int stored[] = {2, 2, 3, 4};  // after kills 1..4: only a score above 2 is written
  for (int kill = 1; kill <= 4; ++kill) {
    m.ScorePlus();
    EXPECT_EQ(Settings::GetInt(game::Keys::kScoreBest), stored[kill - 1]) << kill;
    EXPECT_EQ(scene.best->text, "best score " + std::to_string(stored[kill - 1])) << kill;
    EXPECT_EQ(m.BestSoFar(), stored[kill - 1]) << kill;
    EXPECT_EQ(scene.score->text, "score " + std::to_string(kill));
  }
  // The field keeps the record read at load, while BestSoFar and the stored value move on; code
  // that wants the current best must not read the field.
  EXPECT_EQ(m.scoreBest, 2);

  // And after the next load.
  Load(game::Scenes::kMainScreen);
  // Read through the scene record, because the reload has replaced the manager that the reference
  // above was bound to.
  EXPECT_EQ(scene.best->text, "best score 4");
  EXPECT_EQ(scene.manager->coin, 11);
}

// Which labels and flags are written depends on the active scene. Here the markers set by the
// builder must survive both the first frame and a kill.
TEST_F(ManagerTest, ShopSceneWritesBestScoreButLeavesScoreLabelAndFlagsAlone) {
  Settings::SetInt(game::Keys::kScoreBest, 12);
  Load(game::Scenes::kSettingScreen);
  EXPECT_EQ(scene.best->text, "best score 12");
  EXPECT_EQ(scene.score->text, "untouched");
  EXPECT_FALSE(scene.logo->GetBool(game::Flags::kIsLogo));
  EXPECT_TRUE(scene.scoreAnim->GetBool(game::Flags::kIsScore));
  scene.manager->ScorePlus();
  EXPECT_EQ(scene.score->text, "untouched");
}

// The method makes no check of the balance: 3 - 5 is stored as -2. A caller that must not overdraw
// has to compare first.
TEST_F(ManagerTest, CoinMinusTakesAnyPriceEvenBelowZero) {
  Settings::SetInt(game::Keys::kCoin, 3);
  Load(game::Scenes::kSettingScreen);
  scene.manager->CoinMinus(5);
  EXPECT_EQ(scene.manager->coin, -2);
  EXPECT_EQ(Settings::GetInt(game::Keys::kCoin), -2);
}

// The ad object is created after the manager's first frame, so Pause has to find it at the moment
// of the call. No frame is stepped, which shows that time scale and panel change at once.
TEST_F(ManagerTest, PauseTogglesTimeScaleAndPanelAndTellsTheAdObject) {
  Load(game::Scenes::kMainScreen);
  auto* adObj = world.CreateObject(game::Names::kAdMob);
  auto* ad = adObj->AddComponent<game::AdMob>();
  ad->i = 1;  // a counted match: GameEnd leaves its log line
  std::vector<std::string> lines;
  auto old = SetLogSink([&](const std::string& l) { lines.push_back(l); }, true);

  scene.manager->Pause();
  EXPECT_EQ(Time::scale(), 0.f);
  EXPECT_TRUE(scene.panel->activeSelf());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Show ads"), 1);

  scene.manager->Pause();
  EXPECT_EQ(Time::scale(), 1.f);
  EXPECT_FALSE(scene.panel->activeSelf());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Show ads"), 1);  // resuming tells nobody
  // Put back before the local list, which the sink refers to, is destroyed.
  SetLogSink(old);
}

// The toggle decides by the time scale and not by the panel, so a scale of 0 set elsewhere is
// taken as a pause and lifted.
TEST_F(ManagerTest, PauseAtTimeScaleZeroResumesEvenWithoutThePanelShown) {
  Load(game::Scenes::kMainScreen);
  Time::SetScale(0);
  scene.manager->Pause();
  EXPECT_EQ(Time::scale(), 1.f);
  EXPECT_FALSE(scene.panel->activeSelf());
}

// The restart has used 0.5 s of its second when the pause begins. The 3 s of paused frames add
// nothing, 0.4 s more make 0.9 and still no load, and the last 0.2 s bring it to 1.1.
TEST_F(ManagerTest, RestartComesAfterOneScaledSecondAndWaitsWhilePaused) {
  Load(game::Scenes::kMainScreen);
  // Taken after the first load, so only loads caused by the restart are counted.
  int loads = world.sceneLoads();
  scene.manager->RestartInvoke();
  Run(0.5f);
  scene.manager->Pause();
  Run(3.f);  // paused: the delayed call does not move
  EXPECT_EQ(world.sceneLoads(), loads);
  scene.manager->Pause();
  Run(0.4f);
  EXPECT_EQ(world.sceneLoads(), loads);
  Run(0.2f);
  EXPECT_EQ(world.sceneLoads(), loads + 1);
  EXPECT_EQ(world.activeScene().name, game::Scenes::kMainScreen);
}

// One frame is stepped before the check to let the requested scene load take place.
TEST_F(ManagerTest, ShopLoadsTheShopScene) {
  Load(game::Scenes::kMainScreen);
  scene.manager->Shop();
  world.Frame(kFrame);
  EXPECT_EQ(world.activeScene().name, game::Scenes::kSettingScreen);
}

// Before isGameStart is set, the key must have no effect. Afterwards each press toggles once, and
// the last press shows that the manager still reads input while the time scale is 0; otherwise the
// key could not end a pause.
TEST_F(ManagerTest, BackKeyPausesOnlyAfterTheMatchHasStarted) {
  Load(game::Scenes::kMainScreen);
  auto& input = testsupport::Driver(world);
  input.Key(kKeyBack);
  world.Frame(kFrame);
  EXPECT_EQ(Time::scale(), 1.f);
  EXPECT_FALSE(scene.panel->activeSelf());

  scene.manager->isGameStart = true;  // what the player's first draw does
  input.Key(kKeyBack);
  world.Frame(kFrame);
  EXPECT_EQ(Time::scale(), 0.f);
  EXPECT_TRUE(scene.panel->activeSelf());
  world.Frame(kFrame);  // no key this frame: stays paused
  EXPECT_EQ(Time::scale(), 0.f);
  input.Key(kKeyBack);
  world.Frame(kFrame);
  EXPECT_EQ(Time::scale(), 1.f);
}
