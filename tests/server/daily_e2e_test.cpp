// The daily duel against a real server that replays what it ranks: two players
// with different folders (one rich in upgrades) play the same day's duel from the
// same start, their scores land on that day's board only, verified; offline the
// day's best is kept on the device and its report, with its own recording, goes
// out once the server is back.
#include <ctime>

#include "common/daily.h"
#include "common/replay_header.h"
#include "server_fixture.h"

namespace servertest {
namespace {

const std::string kBestBoard = "CgkIlocal000EAIQAQ";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizer's shadow memory needs no heap limit on the replayer
#else
constexpr bool kSanitized = false;
#endif

// The service takes a day's reports only around that day, by its own clock: the
// test plays today (UTC).
std::string Today() { return common::DayText(common::DayOfUnixTime(static_cast<int64_t>(std::time(nullptr)))); }

class DailyAgainstServer : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeLoopbackPort();
    server_ = std::make_unique<ServerProcess>(scratch_ / "board.sqlite", scratch_.path(),
                                              std::vector<std::string>{"--rate-ip", "0"});
    server_->extra.insert(server_->extra.end(), {"--replayer", BinaryDir() + "/tallowmoor"});
    if (kSanitized) server_->extra.insert(server_->extra.end(), {"--replay-memory-mb", "0"});
  }
  std::string Folder(const std::string& name, const std::string& settings) {
    const std::string dir = scratch_ / name;
    fs::create_directories(dir);
    testsupport::WriteFile(dir + "/config.ini", "games_service_url=http://127.0.0.1:" + std::to_string(port_) + "\n");
    if (!settings.empty()) testsupport::WriteFile(dir + "/settings.ini", settings);
    return dir;
  }
  // A headless daily duel with the built-in archer: it ends with the duel.
  json PlayDaily(const std::string& dir, const std::string& record) {
    const std::string out = scratch_ / ("daily-" + std::to_string(++runs_) + ".json");
    std::vector<std::string> argv = {BinaryDir() + "/tallowmoor",
                                     "--headless",
                                     "--autoplay",
                                     "--daily",
                                     "--today",
                                     Today(),
                                     "--frames",
                                     "20000",
                                     "--data-dir",
                                     dir,
                                     "--summary",
                                     out,
                                     "--record",
                                     record};
    EXPECT_EQ(RunProgram(argv, scratch_ / "game.log"), 0) << testsupport::ReadFile(scratch_ / "game.log");
    return json::parse(testsupport::ReadFile(out), nullptr, false);
  }
  void PlayOrdinary(const std::string& dir, int frames) {
    EXPECT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--seed", "7", "--frames",
                          std::to_string(frames), "--data-dir", dir},
                         scratch_ / "game.log"),
              0);
  }
  json Board(const std::string& board, bool verified) {
    auto c = server_->Client();
    auto r = c->Get(("/v1/leaderboards/" + board + (verified ? "?verified=1" : "")).c_str());
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body, nullptr, false) : json();
  }
  // Waits until the day's verified board has `n` entries (the replayer is a process of its own).
  json VerifiedDailyBoard(size_t n) {
    json board;
    for (int i = 0; i < 1200; ++i) {
      board = Board(common::kDailyBoardPrefix + Today(), true);
      if (board.contains("entries") && board["entries"].size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return board;
  }
  static common::ReplayHeader Header(const std::string& path) {
    common::ReplayHeader h;
    std::string why;
    EXPECT_TRUE(common::ReadReplayHeader(testsupport::ReadFile(path), &h, &why)) << why;
    return h;
  }
  static std::map<std::string, std::string> Settings(const common::ReplayHeader& h) {
    std::map<std::string, std::string> s;
    for (const auto& st : h.settings) s[st.key] = st.value;
    return s;
  }
  static int SettingOf(const std::string& dir, const std::string& key) {
    const std::string text = "\n" + testsupport::ReadFile(dir + "/settings.ini");
    const size_t at = text.find("\n" + key + "=");
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + key.size() + 2));
  }

  testsupport::ScratchDir scratch_{"tallow-daily"};
  int port_ = 0, runs_ = 0;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(DailyAgainstServer, TwoFoldersPlayTheSameDuelAndItLandsOnlyOnTheDaysBoardVerified) {
  ASSERT_TRUE(server_->Start(port_));
  // One player has bought a lot; the other has nothing.
  const std::string rich = Folder("rich",
                                  "coin=500\ndamagePoint=5\nhelmetPoint=2\nhpPoint=10\nmassPoint=3\nplayerArrowSet=3\n"
                                  "scoreBest=40\nstaminaPoint=4\nstaminaRePoint=2\nsoundOnOff=1\n");
  const std::string fresh = Folder("fresh", "");
  const json a = PlayDaily(rich, scratch_ / "rich.rep");
  const json b = PlayDaily(fresh, scratch_ / "fresh.rep");
  ASSERT_EQ(a["player_deaths"], 1) << a.dump();

  // The same seed, the day's, from the same start, and so the same duel.
  const common::ReplayHeader ha = Header(scratch_ / "rich.rep"), hb = Header(scratch_ / "fresh.rep");
  common::Day day;
  ASSERT_TRUE(common::ParseDailyBoard(common::kDailyBoardPrefix + Today(), &day));
  EXPECT_EQ(ha.seed, common::DailySeed(day));
  EXPECT_EQ(hb.seed, ha.seed);
  EXPECT_EQ(ha.config.at("daily"), Today());
  EXPECT_EQ(hb.config.at("daily"), Today());
  // Only the switches that change nothing of a duel come from the player.
  EXPECT_EQ(Settings(ha), (std::map<std::string, std::string>{{"soundOnOff", "1"}}));
  EXPECT_TRUE(Settings(hb).empty());
  EXPECT_EQ(ha.fingerprint, hb.fingerprint);
  EXPECT_EQ(a["score_best"], b["score_best"]);
  const int score = a["score_best"];
  ASSERT_GT(score, 0);

  // The day's board ranks both, verified; the best board and the player's best stay as they were.
  const json board = VerifiedDailyBoard(2);
  ASSERT_EQ(board["entries"].size(), 2u) << board.dump() << testsupport::ReadFile(server_->err);
  for (const json& e : board["entries"]) EXPECT_EQ(e["score"], score);
  EXPECT_TRUE(Board(kBestBoard, false)["entries"].empty());
  EXPECT_EQ(SettingOf(rich, "scoreBest"), 40);
  EXPECT_EQ(SettingOf(fresh, "scoreBest"), 0);
  EXPECT_EQ(SettingOf(rich, "hpPoint"), 10);
  // Coins earned count as usual.
  const int coins = a["coins"];
  ASSERT_GT(coins, 0);
  EXPECT_EQ(SettingOf(rich, "coin"), 500 + coins);
  EXPECT_EQ(SettingOf(fresh, "coin"), coins);
}

TEST_F(DailyAgainstServer, OfflineTheDaysBestIsKeptAndItsReportGoesOutWithItsRecordingLater) {
  const std::string dir = Folder("player", "coin=20\nhpPoint=4\n");
  const json run = PlayDaily(dir, scratch_ / "offline.rep");  // nobody listens on the port
  const int score = run["score_best"];
  ASSERT_GT(score, 0);
  // This device's board keeps the day's best.
  const std::string local = testsupport::ReadFile(dir + "/leaderboards.ini");
  EXPECT_NE(local.find(common::kDailyBoardPrefix + Today() + " " + std::to_string(score) + " "), std::string::npos)
      << local;
  EXPECT_EQ(local.find(kBestBoard), std::string::npos) << local;
  // The report waits, with the duel's own recording beside it.
  const std::string outbox = testsupport::ReadFile(dir + "/outbox.ini");
  const size_t line = outbox.find("\nreport ");
  ASSERT_NE(line, std::string::npos) << outbox;
  std::istringstream words(outbox.substr(line + 8));
  std::string id, board;
  words >> id >> board;
  EXPECT_EQ(board, common::kDailyBoardPrefix + Today());
  EXPECT_NE(outbox.find(" own_replay"), std::string::npos) << outbox;
  const std::string kept = dir + "/report-" + id + ".rep";
  ASSERT_TRUE(fs::exists(kept));
  EXPECT_EQ(Header(kept).seed, Header(scratch_ / "offline.rep").seed);

  // Back online: an ordinary start sends what waited, and the service verifies it.
  ASSERT_TRUE(server_->Start(port_));
  PlayOrdinary(dir, 120);
  const json verified = VerifiedDailyBoard(1);
  ASSERT_EQ(verified["entries"].size(), 1u) << verified.dump() << testsupport::ReadFile(server_->err);
  EXPECT_EQ(verified["entries"][0]["score"], score);
  EXPECT_EQ(testsupport::ReadFile(dir + "/outbox.ini").find("\nreport "), std::string::npos);
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace servertest
