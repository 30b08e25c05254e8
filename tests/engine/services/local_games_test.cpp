/*
 * Drives the local games client through whole runs of the game, with its files in a scratch
 * folder. Building a GameRun sets up a world and activates the client; a second one over the same
 * folder stands for a restart, so what it finds there must have come through the files. Sign-in
 * and reports answer by callback, and Settle gives file work and frames the time to deliver them.
 * The last two tests do without the folder: one keeps everything in memory, the other has no run
 * at all.
 */
#include <gtest/gtest.h>

#include "engine/services/local_games.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "local_game_run.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::Frames;
using service_test::GameRun;
using service_test::Inject;
using service_test::kBoard;
using service_test::LogCapture;
using service_test::ReadFile;
using service_test::ScratchDir;

namespace {

class LocalGamesTest : public service_test::OnDiskSettingsTest {
 protected:
  // Reads the disk rather than the client's table, so checks on it see what was really written.
  std::string Table() { return ReadFile(dir / LocalGamesClient::kLeaderboardFile); }
};

}  // namespace

TEST_F(LocalGamesTest, ProfileIsMadeOnceAndKept) {
  std::string id;
  {
    // The inner scope ends the first run and its world before the second one is built.
    GameRun run;
    ASSERT_TRUE(run.SignIn());
    id = run.games->profile().id;
    EXPECT_EQ(id.size(), 16u);
    EXPECT_NE(ReadFile(dir / "player.ini").find("id=" + id), std::string::npos);
  }
  GameRun again;
  ASSERT_TRUE(again.SignIn());
  EXPECT_EQ(again.games->profile().id, id);
}

// The file starts with 50 and 3. Reporting 12 puts the player between them, and 7 leaves that 12
// in place, so the file has its heading line and three rows. Reporting 60 then replaces the 12 and
// moves the player to the top, still with three rows.
TEST_F(LocalGamesTest, ReportsKeepEachPlayersBestSortedAndDurable) {
  service_test::WriteFile(dir / LocalGamesClient::kLeaderboardFile,
                          "# earlier\n" + kBoard + " 3 aaaa Slow\n" + kBoard + " 50 bbbb Fast\n");
  std::string me;
  {
    GameRun run;
    ASSERT_TRUE(run.SignIn());
    me = run.games->profile().id;
    const std::string name = run.games->profile().name;
    EXPECT_EQ(run.Report(12), 1);
    EXPECT_EQ(run.Report(7), 1);  // accepted, but not better
    std::vector<std::string> lines = service_test::Lines(Table());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], kBoard + " 50 bbbb Fast");
    EXPECT_EQ(lines[2], kBoard + " 12 " + me + " " + name);
    EXPECT_EQ(lines[3], kBoard + " 3 aaaa Slow");
    EXPECT_EQ(run.Report(60), 1);
    // No temporary copy may stay beside the table once a write has settled.
    EXPECT_FALSE(service_test::fs::exists(dir / "leaderboards.ini.tmp"));
  }
  // The next run of the game reads the same table back.
  GameRun next;
  // There is no sign-in here: the table can be read as soon as the client is set up.
  const auto top = next.games->table().Top(kBoard, 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].playerId, me);
  EXPECT_EQ(top[0].score, 60);
  EXPECT_EQ(top[2].score, 3);
}

TEST_F(LocalGamesTest, ReportDuringSignInGoesInOnceThePlayerIsKnown) {
  GameRun run;
  int signedIn = -1, reported = -1;
  // Both calls come before any frame runs, so the score arrives while the player's id is still
  // unknown and has to wait for it.
  Social::AuthenticateLocalUser([&](bool ok) { signedIn = ok; });
  Social::ReportScore(9, kBoard, [&](bool ok) { reported = ok; });
  run.Settle();
  EXPECT_EQ(signedIn, 1);
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(run.games->table().Top(kBoard, 1).at(0).score, 9);
}

TEST_F(LocalGamesTest, UnreadableProfileFailsSignInAndLaterReports) {
  service_test::fs::create_directory(dir / "player.ini");  // a folder where the file should be
  LogCapture log;
  GameRun run;
  EXPECT_FALSE(run.SignIn());
  EXPECT_TRUE(log.Any("player profile"));
  // 0 means the callback ran and said no; -1 would mean that it was never called.
  EXPECT_EQ(run.Report(5), 0);
  EXPECT_FALSE(service_test::fs::exists(dir / LocalGamesClient::kLeaderboardFile));
}

TEST_F(LocalGamesTest, DamagedProfileIsReplacedAndKeptAside) {
  service_test::WriteFile(dir / "player.ini", "id=not hex\n");
  LogCapture log;
  GameRun run;
  EXPECT_TRUE(run.SignIn());
  EXPECT_TRUE(log.Any("damaged"));
  // The id in use must be the one on disk, or the next start would give the player another.
  EXPECT_NE(ReadFile(dir / "player.ini").find("id=" + run.games->profile().id), std::string::npos);
}

TEST_F(LocalGamesTest, DamagedLeaderboardLinesAreSkippedWithOneLine) {
  service_test::WriteFile(dir / LocalGamesClient::kLeaderboardFile, kBoard + " 5 aaaa Ok\n\x01\x02\x03 junk\n");
  LogCapture log;
  GameRun run;
  const auto top = run.games->table().Top(kBoard, 10);
  ASSERT_EQ(top.size(), 1u);
  // The good row is kept as it was written, not merely a row.
  EXPECT_EQ(top[0].playerId, "aaaa");
  EXPECT_EQ(top[0].score, 5);
  EXPECT_EQ(top[0].name, "Ok");
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Any("damaged line"));
}

TEST_F(LocalGamesTest, BadLeaderboardIdIsRefusedWithOneLogLine) {
  LogCapture log;
  GameRun run;
  ASSERT_TRUE(run.SignIn());
  // Spaces separate the fields of a row, so an id containing them could not be read back.
  EXPECT_EQ(run.Report(5, "no spaces allowed"), 0);
  EXPECT_EQ(run.Report(5, ""), 0);
  // Two refused reports share a single log line.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Any("leaderboard id")) << "the line says what is wrong";
  // A row has its score between spaces, so a kept 5 would show up as " 5 ".
  EXPECT_EQ(ReadFile(dir / LocalGamesClient::kLeaderboardFile).find(" 5 "), std::string::npos) << "no score was kept";
}

TEST_F(LocalGamesTest, LeaderboardScreenShowsTopScoresOverTheFrozenGame) {
  service_test::WriteFile(dir / LocalGamesClient::kLeaderboardFile,
                          kBoard + " 50 bbbb Fast\n" + kBoard + " 3 aaaa Slow\n");
  GameRun run;
  ASSERT_TRUE(run.SignIn());
  // 20 falls between 50 and 3, which gives the local player rank 2.
  run.Report(20);
  run.games->ShowLeaderboardUI(kBoard);
  GameObject* root = run.games->overlay().Root();
  EXPECT_TRUE(root->activeSelf());
  GameObject* card = root->FindChild("leaderboardCard");
  ASSERT_NE(card, nullptr);
  auto text = [&](const std::string& name) { return card->FindChild(name)->GetComponent<Label>()->text; };
  EXPECT_EQ(text("leaderboardName1"), "Fast");
  EXPECT_EQ(text("leaderboardScore1"), "50");
  EXPECT_EQ(text("leaderboardRank2"), "2.");
  EXPECT_EQ(text("leaderboardName2"), run.games->profile().name);
  EXPECT_EQ(text("leaderboardScore3"), "3");
  // The fourth row exists without a score to show, and its text is empty.
  EXPECT_EQ(text("leaderboardName4"), "");
  EXPECT_EQ(card->FindChild("leaderboardName2")->GetComponent<Label>()->color,
            (Color{0.96f, 0.78f, 0.32f, 1}));  // the local player stands out
  Frames(run.world, 3);
  // Game time stands still while the screen is open and must run again once it closes.
  EXPECT_EQ(Time::scale(), 0.f);
  Inject(run.world, "0 key back\n");
  Frames(run.world, 1);
  EXPECT_FALSE(run.games->showing());
  EXPECT_EQ(Time::scale(), 1.f);
}

TEST_F(LocalGamesTest, ScreenBeforeSignInStillOpens) {
  GameRun run;
  run.games->ShowLeaderboardUI(kBoard);
  EXPECT_TRUE(run.games->showing());
  GameObject* card = run.games->overlay().Root()->FindChild("leaderboardCard");
  EXPECT_EQ(card->FindChild("leaderboardStatus")->GetComponent<Label>()->text, "No scores yet. Play a match!");
  // A press and release closes the screen too, not only the back key.
  Inject(run.world, "1 down 600 300\n2 up\n");
  Frames(run.world, 4);
  EXPECT_FALSE(run.games->showing());
}

TEST(LocalGamesMemoryOnly, KeepsEverythingInMemory) {
  // Without the fixture no folder is opened, so the score can only come from the table in memory.
  Settings::UseMemoryOnly();
  GameRun run;
  ASSERT_TRUE(run.SignIn());
  EXPECT_EQ(run.Report(4), 1);
  EXPECT_EQ(run.games->table().Top(kBoard, 1).at(0).score, 4);
}

TEST(Social, WithNoActivePlatformEverythingFailsOnTheNextFrame) {
  World world;
  int auth = -1, report = -1;
  Social::AuthenticateLocalUser([&](bool ok) { auth = ok; });
  Social::ReportScore(1, kBoard, [&](bool ok) { report = ok; });
  // Still -1 right after the calls: a failure also waits for the next frame and is never reported
  // inside the call.
  EXPECT_EQ(auth, -1);
  world.Frame(1.f / 60);
  EXPECT_EQ(auth, 0);
  EXPECT_EQ(report, 0);
}
