// The game program against a real server: an autoplayed game with
// games_service_url set posts its best at game over; with the server down the
// report waits in the outbox and arrives once the server is back, also after the
// game was SIGKILLed with it pending.
#include <netinet/in.h>
#include <sys/socket.h>

#include <sqlite3.h>

#include <map>

#include "common/base64.h"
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

// Every file of a folder and its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().string()] = testsupport::ReadFile(e.path().string());
  return files;
}

// The best run on the board is watched from the leaderboard screen: a banner
// names it, Leave or the back key end it, and neither the data folder nor the
// service hears of it; a damaged download is refused with one line.
TEST_F(GameAgainstServer, TheBestRunOnTheBoardIsWatchedApartFromThePlayersProgress) {
  server_->extra.insert(server_->extra.end(), {"--rate-player", "0", "--replayer", BinaryDir() + "/tallowmoor"});
  if (kSanitized) server_->extra.insert(server_->extra.end(), {"--replay-memory-mb", "0"});
  ASSERT_TRUE(server_->Start(port_));
  // Someone else's verified best, from a recorded run.
  const std::string rep = scratch_ / "champion.rep", sum = scratch_ / "champion.json";
  ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--frames", "3000", "--seed", "3",
                        "--record", rep, "--summary", sum},
                       scratch_ / "champion.log"),
            0);
  const int64_t best = json::parse(testsupport::ReadFile(sum))["score_best"];
  ASSERT_GT(best, 0);
  auto c = server_->Client();
  Player champion = NewPlayer(*c, "Champion");
  json report = {{"score", best},
                 {"report_id", "c1"},
                 {"kills", best},
                 {"match_seconds", 600},
                 {"replay", common::EncodeBase64(testsupport::ReadFile(rep))}};
  ASSERT_EQ(
      c->Post(("/v1/leaderboards/" + kBoard + "/scores").c_str(), champion.Auth(), report.dump(), "application/json")
          ->status,
      200);
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto r = c->Get(("/v1/leaderboards/" + kBoard + "/scores/c1").c_str(), champion.Auth());
        return r && json::parse(r->body)["verification"] == "verified";
      },
      60))
      << testsupport::ReadFile(server_->err);
  Play(10);  // this player's own first run: registered, its files in place
  const std::string banner = "Watch: watching Champion, score " + std::to_string(best);

  struct Case {
    const char* name;
    std::string script;
    int frames;
    const char* end;  // the last line of the watch
  } cases[] = {
      // The program's frames run out just before the watched run's end (3000
      // frames, its kills and coins included): nothing else runs after it.
      {"watched to the budget's end", "", 61 + 2990, "Watch: ended before the run's end"},
      {"left with the button", "200 tap watchLeave\n", 61 + 400, "Watch: left."},
      {"left with the back key", "200 key back\n", 61 + 400, "Watch: left."},
  };
  for (const Case& k : cases) {
    const std::string script = scratch_ / "watch.txt", log = scratch_ / "watch.log";
    testsupport::WriteFile(script, "30 tap leaderboardButton\n60 tap leaderboardWatch1\n" + k.script);
    std::remove(log.c_str());
    const size_t serverLogBefore = testsupport::ReadFile(server_->err).size();
    const pid_t game = SpawnProgram({BinaryDir() + "/tallowmoor", "--headless", "--frames", std::to_string(k.frames),
                                     "--data-dir", data_, "--input", script},
                                    log, log);
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitUntil([&] { return testsupport::ReadFile(log).find(banner) != std::string::npos; }, 60))
        << k.name << "\n"
        << testsupport::ReadFile(log);
    const auto before = FolderFiles(data_);
    const size_t serverLogAtWatch = testsupport::ReadFile(server_->err).size();
    ASSERT_TRUE(WaitUntil([&] { return testsupport::ReadFile(log).find(k.end) != std::string::npos; }, 60))
        << k.name << "\n"
        << testsupport::ReadFile(log);
    if (k.script.empty()) {
      int status = 0;
      waitpid(game, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << k.name;
      EXPECT_EQ(FolderFiles(data_), before) << k.name << ": watching changed the data folder";
      // Nothing reached the service once the download was in (its own line may come late).
      std::string after = testsupport::ReadFile(server_->err).substr(serverLogAtWatch);
      for (size_t at = 0; (at = after.find("\"event\":\"request\"", at)) != std::string::npos; ++at) {
        const size_t end = after.find('\n', at);
        EXPECT_NE(after.substr(at, end - at).find("/v1/replays/"), std::string::npos)
            << k.name << ": " << after.substr(at, end - at);
      }
      EXPECT_NE(testsupport::ReadFile(server_->err).substr(serverLogBefore).find("/v1/replays/"), std::string::npos);
    } else {
      // Left early: the player's own game comes back.
      int status = 0;
      waitpid(game, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << k.name;
      const std::string out = testsupport::ReadFile(log);
      EXPECT_EQ(out.find("Watch: ended with the run"), std::string::npos) << k.name;
      EXPECT_NE(out.find("Watch: ended before the run's end after 20"), std::string::npos) << k.name << "\n" << out;
    }
  }

  // A damaged download: one line, and no run.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((scratch_ / "board.sqlite").c_str(), &db), SQLITE_OK);
    const std::string damaged =
        "UPDATE best_replays SET replay = '" + common::EncodeBase64("tallowmoor-replay 1\nbuild x\n") + "'";
    EXPECT_EQ(sqlite3_exec(db, damaged.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string script = scratch_ / "watch.txt", log = scratch_ / "damaged.log";
    testsupport::WriteFile(script, "30 tap leaderboardButton\n60 tap leaderboardWatch1\n");
    ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--frames", "400", "--data-dir", data_, "--input",
                          script},
                         log),
              0);
    const std::string out = testsupport::ReadFile(log);
    EXPECT_EQ(out.find("Watch: watching"), std::string::npos) << out;
    size_t lines = 0;
    for (size_t at = 0; (at = out.find("Watch: the downloaded run of Champion is damaged", at)) != std::string::npos;
         ++at)
      ++lines;
    EXPECT_EQ(lines, 1u) << out;
  }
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

TEST_F(GameAgainstServer, ANameTypedInTheGameReachesTheBoardAndSurvivesARestart) {
  ASSERT_TRUE(server_->Start(port_));
  json first = Play(4800);  // a best on the board under the generated name
  ASSERT_GE(first["player_deaths"].get<int>(), 1);
  ASSERT_EQ(Board()["entries"].size(), 1u);
  const std::string generated = Board()["entries"][0]["name"];
  ASSERT_EQ(generated.rfind("Archer ", 0), 0u) << generated;
  // The player opens the board from the menu, taps "change name", types, and
  // presses Enter; a run without the autoplayer, as a person would.
  testsupport::WriteFile(scratch_ / "rename.txt",
                         "20 tap leaderboardButton\n40 tap leaderboardRename\n60 text Robin Hood\n70 key enter\n");
  const std::string log = scratch_ / "rename.log";
  ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--frames", "200", "--data-dir", data_, "--input",
                        scratch_ / "rename.txt"},
                       log),
            0)
      << testsupport::ReadFile(log);
  json board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["name"], "Robin Hood") << testsupport::ReadFile(log);
  EXPECT_NE(testsupport::ReadFile(data_ + "/player.ini").find("\nname=Robin Hood\n"), std::string::npos);
  // The service's keys were kept in the rewritten profile: a restart signs in
  // as the same player (one registration) and keeps the name.
  json again = Play(4800);
  ASSERT_GE(again["player_deaths"].get<int>(), 1);
  board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["name"], "Robin Hood");
  const std::string serverLog = testsupport::ReadFile(server_->err);
  size_t registrations = 0;
  for (size_t at = 0; (at = serverLog.find("\"path\":\"/v1/players\"", at)) != std::string::npos; ++at) ++registrations;
  EXPECT_EQ(registrations, 1u);
}

TEST_F(GameAgainstServer, ANameTypedWhileTheServiceIsDownGoesAtTheNextSignIn) {
  testsupport::WriteFile(scratch_ / "rename.txt",
                         "20 tap leaderboardButton\n40 tap leaderboardRename\n60 text Marian\n70 key enter\n");
  ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--frames", "200", "--data-dir", data_, "--input",
                        scratch_ / "rename.txt"},
                       scratch_ / "down.log"),
            0);
  EXPECT_NE(testsupport::ReadFile(data_ + "/player.ini").find("\nname=Marian\n"), std::string::npos)
      << "saved on the device while nobody answers";
  ASSERT_TRUE(server_->Start(port_));
  json played = Play(4800);
  ASSERT_GE(played["player_deaths"].get<int>(), 1);
  json board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["name"], "Marian");
}

TEST_F(GameAgainstServer, ANameTypedInTheRunThatRegisteredKeepsTheNewIdentity) {
  ASSERT_TRUE(server_->Start(port_));
  // The first run ever: it registers at start, then the profile is rewritten
  // with the name; the secret the service gave must be in that rewrite.
  testsupport::WriteFile(scratch_ / "rename.txt",
                         "20 tap leaderboardButton\n40 tap leaderboardRename\n60 text Will Scarlet\n70 key enter\n");
  ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--frames", "200", "--data-dir", data_, "--input",
                        scratch_ / "rename.txt"},
                       scratch_ / "first.log"),
            0);
  const std::string profile = testsupport::ReadFile(data_ + "/player.ini");
  EXPECT_NE(profile.find("\nname=Will Scarlet\n"), std::string::npos) << profile;
  EXPECT_NE(profile.find("secret="), std::string::npos) << profile;
  json played = Play(4800);
  ASSERT_GE(played["player_deaths"].get<int>(), 1);
  json board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["name"], "Will Scarlet");
  const std::string serverLog = testsupport::ReadFile(server_->err);
  size_t registrations = 0;
  for (size_t at = 0; (at = serverLog.find("\"path\":\"/v1/players\"", at)) != std::string::npos; ++at) ++registrations;
  EXPECT_EQ(registrations, 1u);
}

TEST_F(GameAgainstServer, TheServiceGivenOnTheCommandLineIsUsedUnlessConfigNamesOne) {
  ASSERT_TRUE(server_->Start(port_));
  const std::string here = "--games-service=http://127.0.0.1:" + std::to_string(port_);
  // config.ini names the service: a flag pointing elsewhere does not win over it.
  json first = Play(4800, "--games-service=http://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  ASSERT_GE(first["player_deaths"].get<int>(), 1);
  ASSERT_EQ(Board()["entries"].size(), 1u) << "config.ini's service got the report";
  // Without config.ini (as on a fresh web page), the flag's service is the one.
  fs::remove(data_ + "/config.ini");
  fs::remove(data_ + "/player.ini");  // a new player, so a second entry shows the flag's service took it
  json second = Play(4800, here);
  ASSERT_GE(second["player_deaths"].get<int>(), 1);
  EXPECT_EQ(Board()["entries"].size(), 2u) << Board().dump();
}

}  // namespace
}  // namespace servertest
