// The game program against a real server: an autoplayed game with
// games_service_url set posts its best at game over; with the server down the
// report waits in the outbox and arrives once the server is back, also after the
// game was SIGKILLed with it pending.
#include <netinet/in.h>
#include <sys/socket.h>

#include "server_fixture.h"

namespace servertest {
namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";

class GameAgainstServer : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = scratch_ / "data";
    fs::create_directories(data_);
    port_ = FreeLoopbackPort();
    testsupport::WriteFile(data_ + "/config.ini", "games_service_url=http://127.0.0.1:" + std::to_string(port_) + "\n");
    server_ = std::make_unique<ServerProcess>(scratch_ / "board.sqlite", scratch_.path(),
                                              std::vector<std::string>{"--rate-ip", "0"});
  }
  // Plays headless with the built-in archer; the summary as JSON.
  json Play(int frames, const std::string& extra = "") {
    const std::string out = scratch_ / ("game-" + std::to_string(++runs_) + ".out");
    std::vector<std::string> argv = {
        BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--seed",    "7", "--frames",
        std::to_string(frames),      "--data-dir", data_,        "--summary", out};
    if (!extra.empty()) argv.push_back(extra);
    EXPECT_EQ(RunProgram(argv, scratch_ / "game.log"), 0) << testsupport::ReadFile(scratch_ / "game.log");
    return json::parse(testsupport::ReadFile(out), nullptr, false);
  }
  json Board() {
    auto c = server_->Client();
    auto r = c->Get(("/v1/leaderboards/" + kBoard).c_str());
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body) : json();
  }
  std::string Outbox() { return testsupport::ReadFile(data_ + "/outbox.ini"); }
  static int Reports(const std::string& outbox) {
    int n = 0;
    for (size_t at = 0; (at = outbox.find("\nreport ", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  testsupport::ScratchDir scratch_{"tallow-e2e"};
  std::string data_;
  int port_ = 0, runs_ = 0;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(GameAgainstServer, AutoplayedGamePostsItsBestAtGameOver) {
  ASSERT_TRUE(server_->Start(port_));
  // The first game over reports the best as it stood when the duel loaded (0),
  // so a second run brings the first run's best.
  json first = Play(4800);
  ASSERT_GE(first["player_deaths"].get<int>(), 1);
  const int best = first["score_best"];
  ASSERT_GT(best, 0);
  json second = Play(4800);
  ASSERT_GE(second["player_deaths"].get<int>(), 1);
  json board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["score"], best);
  // The identity the service gave is kept, private to the player.
  const std::string profile = testsupport::ReadFile(data_ + "/player.ini");
  EXPECT_NE(profile.find("player_id="), std::string::npos);
  EXPECT_NE(profile.find("secret="), std::string::npos);
  EXPECT_EQ(fs::status(data_ + "/player.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Reports(Outbox()), 0);
  // Sign-in registered once: one player on the server across both runs.
  const std::string log = testsupport::ReadFile(server_->err);
  size_t registrations = 0;
  for (size_t at = 0; (at = log.find("\"path\":\"/v1/players\"", at)) != std::string::npos; ++at) ++registrations;
  EXPECT_EQ(registrations, 1u);
  EXPECT_EQ(log.find(profile.substr(profile.find("secret=") + 7, 64)), std::string::npos);
}

TEST_F(GameAgainstServer, ABestFromAMatchThatEndsWithoutADeathKeepsItsEvidence) {
  ASSERT_TRUE(server_->Start(port_));
  // Kills, then the run ends mid-match (as a player quits): the best is saved.
  json first = Play(900);
  ASSERT_EQ(first["player_deaths"].get<int>(), 0);
  const int best = first["score_best"];
  ASSERT_GT(best, 0);
  const std::string line = "best " + std::to_string(best) + " kills=" + std::to_string(best) + " ";
  EXPECT_NE(Outbox().find(line), std::string::npos) << Outbox();
  // The next game over reports that best; with its evidence the service takes it.
  json second = Play(4800);
  ASSERT_GE(second["player_deaths"].get<int>(), 1);
  const std::string log = testsupport::ReadFile(scratch_ / "game.log");
  EXPECT_EQ(log.find("HTTP 422"), std::string::npos) << log;
  json board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_GE(board["entries"][0]["score"].get<int>(), best);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizer's shadow memory needs no heap limit on the replayer
#else
constexpr bool kSanitized = false;
#endif

TEST_F(GameAgainstServer, TheBestTravelsWithItsReplayAndIsVerified) {
  server_->extra.insert(server_->extra.end(), {"--replayer", BinaryDir() + "/tallowmoor"});
  if (kSanitized) server_->extra.insert(server_->extra.end(), {"--replay-memory-mb", "0"});
  ASSERT_TRUE(server_->Start(port_));
  json first = Play(4800);
  const int best = first["score_best"];
  ASSERT_GT(best, 0);
  EXPECT_TRUE(fs::exists(data_ + "/best-match.rep"));
  Play(4800);  // its game over reports the first run's best, with that run's recording
  json verified;
  for (int i = 0; i < 600; ++i) {
    auto c = server_->Client();
    auto r = c->Get(("/v1/leaderboards/" + kBoard + "?verified=1").c_str());
    verified = json::parse(r->body);
    if (!verified["entries"].empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(verified["entries"].size(), 1u) << testsupport::ReadFile(server_->err);
  EXPECT_EQ(verified["entries"][0]["score"], best);
}

TEST_F(GameAgainstServer, ReportWaitsInTheOutboxWhileTheServerIsDown) {
  json first = Play(4800);  // nobody listens on the port
  ASSERT_GE(first["player_deaths"].get<int>(), 1);
  EXPECT_NE(testsupport::ReadFile(scratch_ / "game.log").find("Login Failed...."), std::string::npos);
  EXPECT_EQ(Reports(Outbox()), 1) << Outbox();
  ASSERT_TRUE(server_->Start(port_));
  Play(120);  // starts, signs in, sends what waited
  json board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump() << "\n" << Outbox();
  EXPECT_EQ(Reports(Outbox()), 0);
}

TEST_F(GameAgainstServer, ReportPendingWhenTheGameIsKilledArrivesAfterRestart) {
  const std::string out = scratch_ / "killed.out";
  pid_t game = SpawnProgram({BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--seed", "7", "--frames",
                             "10000000", "--data-dir", data_},
                            out, out);
  ASSERT_GT(game, 0);
  bool pending = false;
  for (int i = 0; i < 3000 && !pending; ++i) {
    pending = Reports(Outbox()) > 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  ASSERT_TRUE(pending) << "no report reached the outbox";
  ASSERT_TRUE(server_->Start(port_));
  Play(120);
  EXPECT_GE(Board()["entries"].size(), 1u);
  EXPECT_EQ(Reports(Outbox()), 0);
}

}  // namespace
}  // namespace servertest
