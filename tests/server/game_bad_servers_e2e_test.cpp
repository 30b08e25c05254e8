// The game program against servers that misbehave on purpose (one that accepts
// and never answers, one that trickles a byte a second, one that sends a 600 MB
// body, one that sends garbage), then against a real tallowmoor-server:
// - killed with SIGKILL during play, every report the run made is in its outbox;
// - frames stay short and the program exits promptly at its end;
// - once a good server is configured, every report made meanwhile reaches it,
//   each exactly once, as it was made.
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <sstream>

#include "server_fixture.h"
#include "support/hostile_http.h"

namespace servertest {
namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Report {
  std::string board;
  int64_t score = 0;
  bool operator==(const Report&) const = default;
};
using Reports = std::map<std::string, Report>;  // by report id

// The report lines of an outbox.ini: `report ID BOARD SCORE key=value...`.
Reports OutboxReports(const std::string& text) {
  Reports out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, id;
    Report r;
    if (words >> word && word == "report" && words >> id >> r.board >> r.score) out[id] = r;
  }
  return out;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

struct BadServer {
  const char* name;
  hostile::Handler handler;
};
std::vector<BadServer> BadServers() {
  return {{"never answers", hostile::NeverAnswers()},
          {"trickles a byte a second", hostile::TricklesAByteASecond()},
          {"sends a 600 MB body", hostile::HugeBody()},
          {"sends garbage", hostile::Garbage()},
          {"signs in, then never answers", hostile::SignsInThen(hostile::NeverAnswers())},
          {"signs in, then trickles", hostile::SignsInThen(hostile::TricklesAByteASecond())},
          {"signs in, then sends 600 MB", hostile::SignsInThen(hostile::HugeBody())},
          {"signs in, then sends garbage", hostile::SignsInThen(hostile::Garbage())}};
}

class GameAgainstBadServers : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = scratch_ / "data";
    fs::create_directories(data_);
  }
  void PointAt(const std::string& url) {
    testsupport::WriteFile(data_ + "/config.ini", "games_service_url=" + url + "\n");
  }
  std::string Outbox() { return testsupport::ReadFile(data_ + "/outbox.ini"); }
  std::vector<std::string> Game(const std::string& frames) {
    return {BinaryDir() + "/tallowmoor",
            "--headless",
            "--autoplay",
            "--seed",
            "7",
            "--frames",
            frames,
            "--data-dir",
            data_};
  }

  // A run to its end, sampled every frame: the longest frame from the samples'
  // wall clock, and the exit as the time from the last sample to the process's end.
  struct Figures {
    int made = 0;  // reports: one per game over, from the run's own summary
    double longestFrame = 0, exit = 0;
  };
  Figures PlayToTheEnd(int frames) {
    const std::string soak = scratch_ / ("soak-" + std::to_string(++runs_) + ".csv");
    const std::string summary = scratch_ / ("summary-" + std::to_string(runs_) + ".json");
    std::vector<std::string> argv = Game(std::to_string(frames));
    argv.insert(argv.end(), {"--soak-report", "1", soak, "--summary", summary});
    const std::string log = scratch_ / "game.log";
    const pid_t pid = SpawnProgram(argv, log, log);
    EXPECT_GT(pid, 0);
    Figures f;
    if (pid <= 0) return f;
    auto lastLine = [&] {
      std::ifstream in(soak, std::ios::binary | std::ios::ate);
      const std::streamoff size = in.tellg();
      if (size <= 0) return std::string();
      in.seekg(std::max<std::streamoff>(0, size - 200));
      std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      return tail;
    };
    // The sample of the last frame is the run's last word before it tears down.
    const std::string last = "\n" + std::to_string(frames) + ",";
    const bool sampledExit = WaitUntil([&] { return lastLine().find(last) != std::string::npos; }, 120);
    const auto lastSample = Clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    f.exit = Since(lastSample);
    EXPECT_TRUE(sampledExit) << testsupport::ReadFile(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::ReadFile(log);
    std::istringstream in(testsupport::ReadFile(soak));
    std::string line;
    std::getline(in, line);  // header
    double previous = -1;
    while (std::getline(in, line)) {
      std::vector<std::string> cells;
      std::istringstream row(line);
      for (std::string c; std::getline(row, c, ',');) cells.push_back(c);
      if (cells.size() < 3) continue;
      const double wall = std::stod(cells[2]);
      if (previous >= 0) f.longestFrame = std::max(f.longestFrame, wall - previous);
      previous = wall;
    }
    const json s = json::parse(testsupport::ReadFile(summary), nullptr, false);
    f.made = s.is_object() && s.contains("player_deaths") ? s["player_deaths"].get<int>() : -1;
    return f;
  }

  testsupport::ScratchDir scratch_{"tallow-bad-servers"};
  std::string data_;
  int runs_ = 0;
};

TEST_F(GameAgainstBadServers, KilledDuringPlayEveryReportItMadeIsInTheOutbox) {
  for (const BadServer& bad : BadServers()) {
    SCOPED_TRACE(bad.name);
    hostile::Server server(bad.handler);
    fs::remove_all(data_);
    fs::create_directories(data_);
    PointAt(server.url());
    fs::remove(scratch_ / "killed.log");
    const pid_t game = SpawnProgram(Game("10000000"), scratch_ / "killed.log", scratch_ / "killed.log");
    ASSERT_GT(game, 0);
    // Three game overs ("Show ads" is the run's own line at each; its report
    // follows in the next frame), then their reports on disk within a second (a
    // file write takes milliseconds, a network wait seconds). Killed right as the
    // third is there: the next game over is a whole match away.
    const std::string log = scratch_ / "killed.log";
    const bool played = WaitUntil([&] { return Count(testsupport::ReadFile(log), "Show ads") >= 3; }, 60);
    const bool three = WaitUntil([&] { return OutboxReports(Outbox()).size() >= 3; }, 1);
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    const int made = Count(testsupport::ReadFile(log), "Show ads");
    const Reports onDisk = OutboxReports(Outbox());
    std::printf("[ figures  ] killed, server %-26s reports made %d, on disk %zu, server connections %d\n", bad.name,
                made, onDisk.size(), server.connections());
    EXPECT_TRUE(played) << testsupport::ReadFile(log);
    EXPECT_TRUE(three) << "the reports wait behind the network: " << Outbox();
    EXPECT_EQ(static_cast<int>(onDisk.size()), made) << Outbox() << testsupport::ReadFile(log);
    EXPECT_GE(server.connections(), 1) << "the game did try the bad server";
    for (const auto& [id, r] : onDisk) {
      EXPECT_EQ(r.board, kBoard) << id;
      EXPECT_GT(r.score, 0) << id;
    }
  }
}

TEST_F(GameAgainstBadServers, ReportsMadeMeanwhileReachAGoodServerExactlyOnce) {
  // Runs to their end against each bad server in turn, on one data folder.
  int made = 0;
  for (const BadServer& bad : BadServers()) {
    SCOPED_TRACE(bad.name);
    hostile::Server server(bad.handler);
    PointAt(server.url());
    const size_t before = OutboxReports(Outbox()).size();
    const Figures f = PlayToTheEnd(9000);
    const int onDisk = static_cast<int>(OutboxReports(Outbox()).size()) - static_cast<int>(before);
    std::printf(
        "[ figures  ] to the end, server %-22s longest frame %.1f ms, exit %.3f s, reports made %d, "
        "on disk %d\n",
        bad.name, f.longestFrame * 1000, f.exit, f.made, onDisk);
    // A frame that waited on this server would take a second or more (a byte a
    // second, a 2 s connect, a 5 s read); a whole program on a loaded machine can
    // be descheduled for a few hundred ms, which is not what this looks for. The
    // in-process frame bound is the hostile-service test's.
    EXPECT_LT(f.longestFrame, 0.5);
    EXPECT_LT(f.exit, 2.0);
    EXPECT_GE(f.made, 1);
    EXPECT_EQ(onDisk, f.made) << Outbox();
    made += f.made;
  }
  const Reports waiting = OutboxReports(Outbox());
  ASSERT_EQ(static_cast<int>(waiting.size()), made) << Outbox();

  // A good server comes back: the game, started again on the same folder, sends what waited.
  ServerProcess good(scratch_ / "board.sqlite", scratch_.path(), {"--rate-ip", "0"});
  ASSERT_TRUE(good.Start());
  PointAt("http://127.0.0.1:" + std::to_string(good.port));
  for (int run = 0; run < 10 && !OutboxReports(Outbox()).empty(); ++run)
    ASSERT_EQ(RunProgram(Game("120"), scratch_ / "good.log"), 0) << testsupport::ReadFile(scratch_ / "good.log");
  EXPECT_TRUE(OutboxReports(Outbox()).empty()) << Outbox();

  // What the server stored, by content: each report once, as it was made.
  Reports stored;
  int rows = 0;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((scratch_ / "board.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT report_id, board, score FROM reports", -1, &q, nullptr), SQLITE_OK);
  while (sqlite3_step(q) == SQLITE_ROW) {
    ++rows;
    stored[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))] = {
        reinterpret_cast<const char*>(sqlite3_column_text(q, 1)), sqlite3_column_int64(q, 2)};
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  EXPECT_EQ(rows, made);
  EXPECT_EQ(stored, waiting);
  // And each taken once: as many score requests were taken as there were reports
  // (a server without a replayer refuses the recording with a 400 once, and the
  // score is sent again without it: not a second delivery).
  int sent = 0;
  std::istringstream serverLog(testsupport::ReadFile(good.err));
  for (std::string line; std::getline(serverLog, line);)
    sent += line.find("\"path\":\"/v1/leaderboards/" + kBoard + "/scores\"") != std::string::npos &&
            line.find("\"status\":2") != std::string::npos;
  std::printf("[ figures  ] good server: reports made %d, delivered %zu (stored rows %d, score requests taken %d)\n",
              made, stored.size(), rows, sent);
  EXPECT_EQ(sent, made) << testsupport::ReadFile(good.err);
}

}  // namespace
}  // namespace servertest
