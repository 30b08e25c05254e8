// The game's online client inside a world, against a real server: sign-in,
// reports through the outbox with retries, the leaderboard screen filled from the
// service (or from the device when offline), and the outbox file itself.
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine/services/online_games.h"
#include "engine/storage/config.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "server_fixture.h"
#include "support/service_fixtures.h"

namespace servertest {
namespace {

using namespace eng;
using service_test::LogCapture;
// Goes unescaped into URL paths and space-separated outbox lines, so it must hold no space or
// slash.
const std::string kBoard = "CgkIlocal000EAIQAQ";

// Gives each test its own folder, port and database. SetUp builds the server without starting it,
// so a test decides when, or whether, the service comes up; Game() must run before Until() or
// Text(), which use the world it makes.
class OnlineClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // Picked before anything listens, so the client can be given its URL now and a test can start
    // the server on that same port later.
    port_ = FreeLoopbackPort();
    server_ = std::make_unique<ServerProcess>(scratch_ / "board.sqlite", scratch_.path(),
                                              std::vector<std::string>{"--rate-ip", "0"});
    // Config is shared by the whole process: reset first, or the reset would wipe the URL set
    // next.
    Config::Reset();
    Config::Set(OnlineGamesClient::kUrlSetting, "http://127.0.0.1:" + std::to_string(port_));
    SetHeadless(true);
    ASSERT_TRUE(Settings::Open(scratch_ / "data"));
  }
  // The world goes first, while the settings and URL it ran with are still in place; then the
  // shared state is put back for the next test.
  void TearDown() override {
    world_.reset();
    Settings::UseMemoryOnly();
    Config::Reset();
    SetHeadless(false);
  }
  // A world set up as the game does it.
  OnlineGamesClient& Game() {
    world_ = std::make_unique<World>();
    world_->GetOrCreateModule<InputModule>();
    world_->GetOrCreateModule<UIModule>();
    GamesClient& client = Games::Client();
    auto* online = dynamic_cast<OnlineGamesClient*>(&client);
    EXPECT_NE(online, nullptr);
    // Retries wait at most 0.2 s, so many of them fit into the ten seconds that Until() allows.
    online->backoffBaseSeconds = 0.05f;
    online->backoffMaxSeconds = 0.2f;
    // Far longer than any wait here, so the screen does not close while a test is still reading
    // its labels.
    LocalGames().headlessCloseSeconds = 1000;
    client.Initialize(GamesClientConfigBuilder().Build());
    client.Activate();
    return *online;
  }
  // Runs frames (the network works meanwhile) until `done` or ten seconds.
  bool Until(const std::function<bool()>& done) {
    // At least 2000 x 5 ms = 10 s of real time, in which the world advances 2000/60, about 33 s.
    // The condition is tested before each frame, so one that already holds costs nothing, and once
    // more after the loop to catch what the last frame brought.
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      world_->Frame(1.f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  // A label that does not exist reads "<missing>", which keeps it apart from one that exists but
  // is empty, as unused rows are.
  std::string Text(const std::string& name) {
    GameObject* card = LocalGames().overlay().Root()->FindChild("leaderboardCard");
    GameObject* o = card ? card->FindChild(name) : nullptr;
    return o ? o->GetComponent<Label>()->text : "<missing>";
  }
  // Reads the file on disk, not the client's own list, so the tests see what would outlive the
  // process.
  std::string OutboxFile() { return testsupport::ReadFile(scratch_ / "data/outbox.ini"); }

  // Declared first and so destroyed last, after the world and the server whose files lie in it.
  testsupport::ScratchDir scratch_{"tallow-online"};
  int port_ = 0;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<World> world_;
};

TEST_F(OnlineClient, ScreenShowsTheOnlineTopTenWithOwnRank) {
  ASSERT_TRUE(server_->Start(port_));
  {
    // Twelve others, one with a long name of wide letters.
    auto c = server_->Client();
    // The rivals score 2, 4, ... 24, all even, so our 9 ties with nobody: eight scores (24 to 10)
    // are above it, which makes rank 9, then 8 fills row ten and 6, 4 and 2 fall off the screen.
    for (int i = 1; i <= 12; ++i) {
      Player p = NewPlayer(*c, i == 12 ? std::string(24, 'W') : std::string("Rival ") + std::to_string(i));
      // All twelve send the same report_id and still each get their score on the board: an id need
      // not differ between players.
      json body = {{"score", i * 2}, {"report_id", "r"}, {"kills", i * 2}, {"match_seconds", 600}};
      ASSERT_EQ(c->Post(("/v1/leaderboards/" + kBoard + "/scores").c_str(), p.Auth(), body.dump(), "application/json")
                    ->status,
                200);
    }
  }
  OnlineGamesClient& games = Game();
  // -1 means the callback has not run; it stores 0 or 1, so waiting for "not -1" ends on either
  // answer and the check after it tells which.
  int signedIn = -1, reported = -1;
  Social::AuthenticateLocalUser([&](bool ok) { signedIn = ok; });
  ASSERT_TRUE(Until([&] { return signedIn != -1; }));
  EXPECT_EQ(signedIn, 1);
  // Must come before the report: evidence is found by the score it belongs to, and a score without
  // any is refused as implausible.
  Games::NoteMatch(9, {{"kills", 9}, {"match_seconds", 75}});
  Social::ReportScore(9, kBoard, [&](bool ok) { reported = ok; });
  ASSERT_TRUE(Until([&] { return reported != -1; }));
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(games.delivered(), 1);
  // The leading newline ties the match to the start of a line, so only a stored report counts.
  EXPECT_EQ(OutboxFile().find("\nreport "), std::string::npos);

  games.ShowLeaderboardUI(kBoard);
  EXPECT_TRUE(LocalGames().showing());  // open at once, before any answer
  ASSERT_TRUE(Until([&] { return Text("leaderboardStatus") == "Online leaderboard"; })) << Text("leaderboardStatus");
  EXPECT_EQ(Text("leaderboardName1"), std::string(24, 'W'));
  EXPECT_EQ(Text("leaderboardScore1"), "24");
  EXPECT_EQ(Text("leaderboardRank10"), "10.");
  EXPECT_EQ(Text("leaderboardScore8"), "10");  // 24, 22, ... 10 are the first eight
  EXPECT_EQ(Text("leaderboardScore9"), "9");   // ours, in gold
  EXPECT_EQ(Text("leaderboardScore10"), "8");
  EXPECT_EQ(Text("leaderboardOwn"), "Your rank: 9  (best 9)");
}

TEST_F(OnlineClient, TheScreenCanRankVerifiedScoresOnly) {
  ASSERT_TRUE(server_->Start(port_));
  Config::Set(OnlineGamesClient::kVerifiedOnlySetting, "1");
  OnlineGamesClient& games = Game();
  int signedIn = -1;
  Social::AuthenticateLocalUser([&](bool ok) { signedIn = ok; });
  ASSERT_TRUE(Until([&] { return signedIn == 1; }));
  Games::NoteMatch(6, {{"kills", 6}, {"match_seconds", 60}});
  // With no callback, delivered() is the only sign that the report arrived.
  Social::ReportScore(6, kBoard, nullptr);  // no recording behind it: stored, never verified
  ASSERT_TRUE(Until([&] { return games.delivered() == 1; }));
  games.ShowLeaderboardUI(kBoard);
  ASSERT_TRUE(Until([&] { return Text("leaderboardStatus") == "No scores yet. Play a match!"; }))
      << Text("leaderboardStatus");
  EXPECT_EQ(Text("leaderboardScore1"), "");
  // Changed while the client runs: the same client must follow the new value the next time the
  // screen opens, without being initialized again.
  Config::Set(OnlineGamesClient::kVerifiedOnlySetting, "0");
  games.ShowLeaderboardUI(kBoard);
  ASSERT_TRUE(Until([&] { return Text("leaderboardStatus") == "Online leaderboard"; })) << Text("leaderboardStatus");
  EXPECT_EQ(Text("leaderboardScore1"), "6");
}

TEST_F(OnlineClient, OfflineTheScreenShowsThisDevicesBoardAndTheReportWaits) {
  OnlineGamesClient& games = Game();  // nothing listens yet
  int signedIn = -1, reported = -1;
  LogCapture log;
  Social::AuthenticateLocalUser([&](bool ok) { signedIn = ok; });
  ASSERT_TRUE(Until([&] { return signedIn != -1; }));
  EXPECT_EQ(signedIn, 0);
  EXPECT_TRUE(log.Any("cannot sign in to the games service"));
  Games::NoteMatch(4, {{"kills", 4}, {"match_seconds", 40}});
  Social::ReportScore(4, kBoard, [&](bool ok) { reported = ok; });
  ASSERT_TRUE(Until([&] { return reported != -1; }));
  // False here means "not delivered now", not "lost": the report is still in the file, as the next
  // checks show.
  EXPECT_EQ(reported, 0);
  EXPECT_NE(OutboxFile().find("\nreport "), std::string::npos);
  EXPECT_NE(OutboxFile().find(" 4 kills=4 match_seconds=40"), std::string::npos);

  games.ShowLeaderboardUI(kBoard);
  ASSERT_TRUE(Until([&] { return Text("leaderboardStatus") == "offline: scores on this device"; }));
  EXPECT_EQ(Text("leaderboardScore1"), "4");
  EXPECT_EQ(Text("leaderboardName1"), LocalGames().profile().name);

  // The server comes up: the report arrives by itself, with no new call.
  ASSERT_TRUE(server_->Start(port_));
  // Only the frames run by Until() drive this. The earlier sign-in failed, so the client must also
  // sign in by itself before the report can be taken.
  ASSERT_TRUE(Until([&] { return games.delivered() == 1; }));
  EXPECT_EQ(OutboxFile().find("\nreport "), std::string::npos);
  auto c = server_->Client();
  json board = json::parse(c->Get(("/v1/leaderboards/" + kBoard).c_str())->body);
  ASSERT_EQ(board["entries"].size(), 1u);
  EXPECT_EQ(board["entries"][0]["score"], 4);
}

TEST_F(OnlineClient, AReportTheServiceRefusesForGoodLeavesTheOutbox) {
  ASSERT_TRUE(server_->Start(port_));
  OnlineGamesClient& games = Game();
  LogCapture log;
  int signedIn = -1, reported = -1;
  Social::AuthenticateLocalUser([&](bool ok) { signedIn = ok; });
  ASSERT_TRUE(Until([&] { return signedIn == 1; }));
  // No match behind it: the service calls it implausible (422) and a retry would not help.
  Social::ReportScore(30, kBoard, [&](bool ok) { reported = ok; });
  ASSERT_TRUE(Until([&] { return reported != -1; }));
  EXPECT_EQ(reported, 0);
  EXPECT_TRUE(log.Any("refused a score report (HTTP 422"));
  // Waited for apart from the callback, so the test does not depend on which of the two happens
  // first.
  ASSERT_TRUE(Until([&] { return games.outbox().empty(); }));
  EXPECT_EQ(OutboxFile().find("\nreport "), std::string::npos);
}

// This server checks no replays (it was started without a replayer). The first
// report that carries one is answered 400 replays_not_accepted and resent bare;
// the client remembers that for the run, so later reports go bare at once.
TEST_F(OnlineClient, AServiceThatChecksNoReplaysIsOfferedOneOnlyOnce) {
  ASSERT_TRUE(server_->Start(port_));
  OnlineGamesClient& games = Game();
  Games::SetRunRecording([] { return std::string("a recording of the run"); });
  int signedIn = -1;
  Social::AuthenticateLocalUser([&](bool ok) { signedIn = ok; });
  ASSERT_TRUE(Until([&] { return signedIn == 1; }));
  EXPECT_FALSE(games.replaysRefused());
  // Rising on purpose: a match worse than the best noted so far changes nothing in the outbox, so
  // a lower score later would go out without its evidence or recording.
  const int scores[] = {3, 5, 8};
  for (int i = 0; i < 3; ++i) {
    int reported = -1;
    Games::NoteMatch(scores[i], {{"kills", scores[i]}, {"match_seconds", 30 * scores[i]}});
    Social::ReportScore(scores[i], kBoard, [&](bool ok) { reported = ok; });
    ASSERT_TRUE(Until([&] { return reported != -1; }));
    EXPECT_EQ(reported, 1) << scores[i];
    EXPECT_TRUE(games.replaysRefused()) << scores[i];
  }
  // The recorder is shared by the process and would otherwise follow into later tests.
  Games::SetRunRecording(nullptr);
  EXPECT_EQ(games.delivered(), 3);
  // The server's access log: one refused offer, then three scores taken.
  const std::string log = testsupport::ReadFile(server_->err);
  size_t refused = 0, taken = 0;
  // Each request line is cut from "/scores" to its end, and ++at moves past the match just found.
  // Four lines are expected: 400 and then success for score 3, one success each for 5 and 8. A
  // client that forgot the refusal would show three 400s.
  for (size_t at = 0; (at = log.find("/scores", at)) != std::string::npos; ++at) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    refused += line.find("400") != std::string::npos;
    taken += line.find("200") != std::string::npos || line.find("201") != std::string::npos;
  }
  EXPECT_EQ(refused, 1u) << log;
  EXPECT_EQ(taken, 3u) << log;
}

TEST(ScoreOutboxText, RoundTripsAndSkipsDamagedLines) {
  // The two reports cover both ends: one with evidence and the flag set, one with score 0, no
  // evidence and the flag clear. Zero is therefore a valid score, while the -3 below is not.
  std::vector<PendingReport> reports = {{"a1", kBoard, 5, {{"kills", 5}, {"match_seconds", 61}}, true},
                                        {"b2", kBoard, 0, {}, false}};
  const std::string text = ScoreOutbox::Format(reports, 7, {{"kills", 7}});
  ScoreOutbox::Parsed back = ScoreOutbox::Parse(text);
  EXPECT_EQ(back.reports, reports);
  EXPECT_EQ(back.bestScore, 7);
  EXPECT_EQ(back.badLines, 0);
  const char* damaged[] = {
      "report a1 board",            // no score
      "report a1 board -3",         // negative
      "report a1 board 12abc",      // not a number
      "report a$ board 1",          // id outside the allowed characters
      "report a1 board 1 kills",    // evidence without a value
      "report a1 board 1 Kills=2",  // evidence key of other characters
      "best x",
      "something else",
  };
  // Each line is parsed alone, so one bad line cannot hide behind another.
  for (const char* line : damaged) EXPECT_EQ(ScoreOutbox::Parse(std::string(line) + "\n").badLines, 1) << line;
}

TEST(ScoreOutboxFile, KeepsAtMostItsCapDroppingTheLowestAndReloads) {
  testsupport::ScratchDir dir("tallow-outbox");
  ScoreOutbox box;
  // The folder is still empty: a missing outbox file is a normal first start, not an error.
  EXPECT_EQ(box.Load(dir.path()), "");
  // Five more than fit. 37 and 90 share no factor, so scores run 100, 137, 174, 121, ... without
  // repeating for the first 90 reports, and the low ones are scattered through the order of
  // adding.
  for (size_t i = 0; i < ScoreOutbox::kMaxReports + 5; ++i)
    ASSERT_TRUE(
        box.Add({std::string("r") + std::to_string(i), kBoard, static_cast<int64_t>(100 + (i * 37) % 90), {}, false})
            .Ok());
  std::vector<PendingReport> kept = box.Pending();
  EXPECT_EQ(kept.size(), ScoreOutbox::kMaxReports);
  ASSERT_TRUE(box.NoteMatch(12, {{"kills", 12}}, "recording of twelve").Ok());
  EXPECT_TRUE(box.NoteMatch(3, {{"kills", 3}}, "recording of three").Ok());  // a worse match changes nothing
  // A second outbox on the same folder knows only what is on disk. Nothing is saved explicitly in
  // between, so Add and NoteMatch must each have written the file themselves.
  ScoreOutbox again;
  EXPECT_EQ(again.Load(dir.path()), "");
  EXPECT_EQ(again.Pending(), kept);
  EXPECT_EQ(again.EvidenceFor(12), (MatchEvidence{{"kills", 12}}));
  EXPECT_TRUE(again.EvidenceFor(13).empty());
  EXPECT_EQ(again.ReplayFor(12), "recording of twelve");
  EXPECT_EQ(again.ReplayFor(11), "");  // only for the score that match made
  // Masked to the permission bits, the mode must be exactly 0600: nothing for group or others.
  EXPECT_EQ(fs::status(dir / "outbox.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // A damaged file is kept beside and its good lines survive.
  testsupport::WriteFile(dir / "outbox.ini", "report ok1 " + kBoard + " 5\ngarbage here\n");
  ScoreOutbox third;
  // Load reports the damage in its returned text and yet keeps what it could read, here one report
  // of two lines.
  EXPECT_NE(third.Load(dir.path()).find("damaged"), std::string::npos);
  ASSERT_EQ(third.Pending().size(), 1u);
  bool copy = false;
  // Only the start of the name is compared, so the copy may carry any suffix.
  for (auto& e : fs::directory_iterator(dir.path()))
    copy |= e.path().filename().string().find("outbox.ini.corrupt") == 0;
  EXPECT_TRUE(copy);
}

}  // namespace
}  // namespace servertest
