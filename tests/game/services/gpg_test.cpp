/*
 * Plays a reduced duel against the local games service and checks sign-in, score posting and the
 * leaderboard screen. A test usually loads the scene with a stored best score, lets background
 * work settle, ends the match, and compares the board with the settings and the log. Reports
 * arrive through background work, so the board is read only after Settle has run.
 */
#include "duel_fixture.h"
#include "engine/storage/config.h"
#include "game/services/service_ids.h"

using namespace eng;
using game::GPG;
using service_test::LogCapture;
using services_test::DuelTest;

namespace {

class GPGTest : public DuelTest {};

// Reads the top score from the board. An empty board gives -1, which keeps "nothing posted" apart
// from a posted score of 0.
int64_t PostedBest() {
  const auto top = LocalGames().table().Top(game::GPGSIds::leaderboard_tallowmoor(), 1);
  return top.empty() ? -1 : top[0].score;
}

}  // namespace

TEST_F(GPGTest, SetUpActivatesTheLocalServiceAndSignsIn) {
  LogCapture log;
  Load(0);
  EXPECT_TRUE(LocalGames().initialized());
  EXPECT_EQ(Social::Active(), &LocalGames());
  EXPECT_TRUE(LocalGames().signedIn());
  EXPECT_EQ(log.Count("Login Success...."), 1);
  EXPECT_EQ(log.Count("Login Failed...."), 0);
}

TEST_F(GPGTest, GameOverPostsTheBestIncludingTheMatchJustLost) {
  // The board keeps each player's highest, so every case posts more than the last.
  struct Case {
    // The expected post is the larger of the stored best and the kills: with 7 stored, 6 kills
    // post 7 and 9 kills post 9.
    int stored, kills, posted;
  } cases[] = {{0, 1, 1}, {3, 0, 3}, {7, 6, 7}, {7, 9, 9}, {12, 12, 12}, {12, 13, 13}};
  for (const Case& c : cases) {
    Load(c.stored);
    scene.manager->isGameStart = true;
    for (int i = 0; i < c.kills; ++i) scene.manager->ScorePlus();
    GameOver();
    Settle();
    EXPECT_EQ(PostedBest(), c.posted) << "best " << c.stored << ", " << c.kills << " kills";
    EXPECT_EQ(Settings::GetInt(game::Keys::kScoreBest), c.posted);
    Settings::UseMemoryOnly();
  }
}

TEST_F(GPGTest, AKillAfterTheGameOverCountsForNothingTheBoardAndTheStoredBestAgree) {
  Load(0);
  scene.manager->isGameStart = true;
  for (int i = 0; i < 3; ++i) scene.manager->ScorePlus();
  // Read before the game over, so the last check covers both the game over and the late kill.
  const int coins = scene.manager->coin;
  GameOver();
  Settle();
  // The player's last arrow, still in flight at the death, fells the bot before the reload.
  scene.manager->ScorePlus();
  Settle();
  EXPECT_EQ(scene.manager->score, 3) << "the card's score stands";
  EXPECT_EQ(PostedBest(), 3);
  EXPECT_EQ(Settings::GetInt(game::Keys::kScoreBest), 3) << "the stored best stays what the board was sent";
  EXPECT_EQ(scene.manager->coin, coins) << "no coins for a kill after the match";
}

TEST_F(GPGTest, ALaterLoadsGPGDoesNotReplaceTheSurvivorButSignsInAgain) {
  LogCapture log;
  Load(0);
  GPG* first = scene.gpg;
  world.LoadSceneNow(game::Scenes::kMainScreen);
  Settle();
  EXPECT_NE(scene.gpg, first);
  EXPECT_EQ(GPG::instance.get(), first);
  EXPECT_TRUE(first->gameObject()->keepOnLoad());
  EXPECT_FALSE(scene.gpg->gameObject()->keepOnLoad());
  // One sign-in comes from Load and one from the second scene load.
  EXPECT_EQ(log.Count("Login Success...."), 2);  // every GPG runs its own set-up
}

TEST_F(GPGTest, FailedSignInLogsAndTheGameGoesOn) {
  service_test::ScratchDir dir;
  // A directory stands where the profile file is expected, so reading it fails and sign-in fails
  // with it.
  service_test::fs::create_directory(dir / "player.ini");  // cannot be read as a profile
  ASSERT_TRUE(Settings::Open(dir.path()));
  LogCapture log;
  Load(3);
  EXPECT_EQ(log.Count("Login Failed...."), 1);
  GameOver();  // the report is still passed on, and fails quietly
  Settle();
  EXPECT_EQ(PostedBest(), -1);
  scene.gpg->ShowLeaderboardsUI();
  EXPECT_TRUE(LocalGames().showing());
  // Settings must let go of the scratch directory before dir is destroyed at the end of this body;
  // TearDown runs later than that.
  Settings::UseMemoryOnly();
}

TEST_F(GPGTest, LeaderboardScreenUsesTheConfiguredBoard) {
  Load(0);
  // Set after the scene has loaded, so the board id has to be looked up when the screen opens.
  Config::Set(game::ServiceKeys::kLeaderboardTallowmoor, "OtherBoard12345678");
  LocalGames().ReportScore(42, "OtherBoard12345678", nullptr);
  Settle();
  scene.gpg->ShowLeaderboardsUI();
  GameObject* card = LocalGames().overlay().Root()->FindChild("leaderboardCard");
  EXPECT_EQ(card->FindChild("leaderboardScore1")->GetComponent<Label>()->text, "42");
  // TearDown does not reset Config, so the override would otherwise reach later tests.
  Config::Reset();
}
