// Verified scores: a report that carries the replay of its run is replayed by
// the real game program in a child process; the score counts as verified only
// when the replay gives the same best. Bad replays get a clear 400 and a replay
// that runs too long is killed without holding up the server.
#include <sqlite3.h>

#include <ctime>
#include <map>
#include <sstream>

#include "common/base64.h"
#include "common/daily.h"
#include "server_fixture.h"

namespace servertest {
namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";
const std::string kScores = "/v1/leaderboards/" + kBoard + "/scores";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizer's shadow memory needs no address-space limit
#else
constexpr bool kSanitized = false;
#endif

class VerifiedScores : public ::testing::TestWithParam<std::string> {
 protected:
  // Real recorded runs of the built game (seeds 3, 4, 5: each replay is accepted
  // once) and their summaries.
  static void SetUpTestSuite() {
    dir_ = new testsupport::ScratchDir("tallow-verify");
    for (int seed : {3, 4, 5}) {
      const std::string out = *dir_ / ("summary" + std::to_string(seed) + ".json");
      const std::string rep = *dir_ / ("run" + std::to_string(seed) + ".rep");
      ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--frames", "4800", "--seed",
                            std::to_string(seed), "--record", rep, "--summary", out},
                           *dir_ / "record.log"),
                0);
      summaries_.push_back(json::parse(testsupport::ReadFile(out)));
      replays_.push_back(testsupport::ReadFile(rep));
    }
    summary_ = summaries_[0];
    replay_ = replays_[0];
    // Today's daily duel, from the fresh start of an empty data folder.
    today_ = common::DayOfUnixTime(static_cast<int64_t>(std::time(nullptr)));
    const std::string out = *dir_ / "daily.json", rep = *dir_ / "daily.rep";
    ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--frames", "4800", "--seed",
                          std::to_string(common::DailySeed(today_)), "--record", rep, "--summary", out},
                         *dir_ / "record.log"),
              0);
    dailySummary_ = json::parse(testsupport::ReadFile(out));
    dailyReplay_ = testsupport::ReadFile(rep);
  }
  static void TearDownTestSuite() { delete dir_; }

  std::string Database() {
    if (db_.empty()) {
      if (GetParam() == "postgresql") {
        Postgres& pg = Postgres::Get();
        if (!pg.ok()) throw std::runtime_error("PostgreSQL did not start: " + pg.why());
        db_ = pg.NewDatabase();
      } else {
        db_ = scratch_ / "board.sqlite";
      }
    }
    return db_;
  }
  ServerProcess& Start(const std::string& replayer, std::vector<std::string> more = {}) {
    std::vector<std::string> flags = {"--rate-ip",  "0",      "--rate-player",    "0",
                                      "--replayer", replayer, "--replay-seconds", "60"};
    if (kSanitized) flags.insert(flags.end(), {"--replay-memory-mb", "0"});
    flags.insert(flags.end(), more.begin(), more.end());
    server_ = std::make_unique<ServerProcess>(Database(), scratch_.path(), flags);
    if (!server_->Start()) throw std::runtime_error("server did not start");
    return *server_;
  }
  json ReportWith(httplib::Client& c, const Player& p, int64_t score, const std::string& id, const std::string& rep,
                  int* status) {
    json body = {{"score", score},
                 {"report_id", id},
                 {"kills", score},
                 {"match_seconds", 600},
                 {"replay", common::EncodeBase64(rep)}};
    auto r = c.Post(kScores.c_str(), p.Auth(), body.dump(), "application/json");
    *status = r ? r->status : 0;
    return r ? json::parse(r->body, nullptr, false) : json();
  }
  // A service that ranks one verified best of a new player `name` (report `id`), then stops.
  void OneVerifiedBestThenStop(const std::string& name, const std::string& id) {
    ServerProcess& s = Start(BinaryDir() + "/tallowmoor");
    auto c = s.Client();
    Player p = NewPlayer(*c, name);
    int status = 0;
    ReportWith(*c, p, summary_["score_best"], id, replay_, &status);
    ASSERT_EQ(status, 200);
    ASSERT_EQ(WaitForVerdict(*c, p, id), "verified");
    server_.reset();
  }
  std::string WaitForVerdict(httplib::Client& c, const Player& p, const std::string& id) {
    for (int i = 0; i < 1200; ++i) {
      auto r = c.Get((kScores + "/" + id).c_str(), p.Auth());
      if (r && r->status == 200) {
        const std::string v = json::parse(r->body)["verification"];
        if (v != "pending") return v;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "pending";
  }

  static testsupport::ScratchDir* dir_;
  static json summary_;
  static std::string replay_;
  static std::vector<json> summaries_;
  static std::vector<std::string> replays_;
  static common::Day today_;
  static json dailySummary_;
  static std::string dailyReplay_;
  testsupport::ScratchDir scratch_{"tallow-verify"};
  std::string db_;
  std::unique_ptr<ServerProcess> server_;
};
testsupport::ScratchDir* VerifiedScores::dir_ = nullptr;
json VerifiedScores::summary_;
std::string VerifiedScores::replay_;
std::vector<json> VerifiedScores::summaries_;
std::vector<std::string> VerifiedScores::replays_;
common::Day VerifiedScores::today_;
json VerifiedScores::dailySummary_;
std::string VerifiedScores::dailyReplay_;

TEST_P(VerifiedScores, MatchingReplayIsVerifiedAndAnInflatedOneIsNot) {
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor");
  auto c = s.Client();
  Player honest = NewPlayer(*c, "Honest"), liar = NewPlayer(*c, "Liar");
  const int64_t best = summary_["score_best"];
  ASSERT_GT(best, 0);
  int status = 0;
  json r = ReportWith(*c, honest, best, "h1", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  EXPECT_EQ(r["verification"], "pending");
  // Other runs, claimed above and below what they reached: neither is verified.
  const int64_t best1 = summaries_[1]["score_best"], best2 = summaries_[2]["score_best"];
  ASSERT_GT(best2, 1);
  r = ReportWith(*c, liar, best1 + 5, "l1", replays_[1], &status);
  ASSERT_EQ(status, 200) << r.dump();
  Player low = NewPlayer(*c, "Low");
  r = ReportWith(*c, low, best2 - 1, "w1", replays_[2], &status);
  ASSERT_EQ(status, 200) << r.dump();
  EXPECT_EQ(WaitForVerdict(*c, honest, "h1"), "verified") << testsupport::ReadFile(s.err);
  EXPECT_EQ(WaitForVerdict(*c, liar, "l1"), "rejected");
  EXPECT_EQ(WaitForVerdict(*c, low, "w1"), "rejected");

  auto all = json::parse(c->Get(("/v1/leaderboards/" + kBoard).c_str())->body);
  EXPECT_EQ(all["entries"].size(), 3u);
  auto verified = json::parse(c->Get(("/v1/leaderboards/" + kBoard + "?verified=1").c_str())->body);
  ASSERT_EQ(verified["entries"].size(), 1u) << verified.dump();
  EXPECT_EQ(verified["entries"][0]["name"], "Honest");
  EXPECT_EQ(verified["entries"][0]["score"], best);
}

TEST_P(VerifiedScores, BadReplaysGetA400AndNothingIsStored) {
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor", {"--replay-max-frames", "100000"});
  auto c = s.Client();
  Player p = NewPlayer(*c);
  auto withHeader = [&](const std::string& from, const std::string& to) {
    std::string r = replay_;
    const size_t at = r.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? r : r.replace(at, from.size(), to);
  };
  const int64_t best = summary_["score_best"];
  struct Case {
    std::string what, replay;
    int64_t score;
  } cases[] = {
      {"random bytes", std::string("\x01\x02garbage\xff", 11), best},
      {"empty", "", best},
      {"unknown build", withHeader("build 0.1.0", "build 9.9.9"), best},
      {"too long", withHeader("frames 4800", "frames 900000"), best},
      {"header without end", replay_.substr(0, replay_.find("events")), best},
      {"starts from the best it claims",
       withHeader("frames 4800", "setting scoreBest=" + std::to_string(best) + "\nframes 4800"), best},
  };
  for (const Case& k : cases) {
    int status = 0;
    json r = ReportWith(*c, p, k.score, "bad", k.replay, &status);
    EXPECT_EQ(status, 400) << k.what << ": " << r.dump();
    EXPECT_EQ(r["error"], "bad_replay") << k.what;
  }
  // Not base64 at all, and larger than the limit.
  json notB64 = {{"score", 1}, {"report_id", "x"}, {"kills", 1}, {"match_seconds", 60}, {"replay", "$$$"}};
  EXPECT_EQ(c->Post(kScores.c_str(), p.Auth(), notB64.dump(), "application/json")->status, 400);
  json huge = {
      {"score", 1}, {"report_id", "x"}, {"kills", 1}, {"match_seconds", 60}, {"replay", std::string(800 * 1024, 'A')}};
  EXPECT_EQ(c->Post(kScores.c_str(), p.Auth(), huge.dump(), "application/json")->status, 413);
  EXPECT_TRUE(json::parse(c->Get(("/v1/leaderboards/" + kBoard).c_str())->body)["entries"].empty());
}

TEST_P(VerifiedScores, AReplayLeftPendingByAKillIsCheckedAfterTheRestart) {
  const std::string stuck = scratch_ / "stuck-replayer.sh";
  testsupport::WriteFile(stuck, "#!/bin/sh\nexec sleep 300\n");
  fs::permissions(stuck, fs::perms::owner_all);
  // A short budget: the job's lease (budget + 10 s) runs out soon after the kill.
  ServerProcess& s = Start(stuck, {"--replay-build", "0.1.0", "--replay-seconds", "2"});
  auto c = s.Client();
  Player p = NewPlayer(*c, "Patient");
  int status = 0;
  ReportWith(*c, p, summary_["score_best"], "wait", replay_, &status);
  ASSERT_EQ(status, 200);
  const pid_t killed = s.pid;
  s.Kill(SIGKILL);
  // The same database, now with a replayer that works.
  auto again = std::make_unique<ServerProcess>(Database(), scratch_.path(),
                                               std::vector<std::string>{"--replayer", BinaryDir() + "/tallowmoor"});
  if (kSanitized) again->extra.insert(again->extra.end(), {"--replay-memory-mb", "0"});
  ASSERT_TRUE(again->Start());
  auto c2 = again->Client();
  EXPECT_EQ(WaitForVerdict(*c2, p, "wait"), "verified") << testsupport::ReadFile(again->err);
  // The killed server's replay folder went at the restart.
  const std::string left = "tallow-replay-" + std::to_string(killed) + "-";
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_NE(e.path().filename().string().rfind(left, 0), 0u) << e.path();
}

TEST_P(VerifiedScores, AReplayPastItsBudgetIsKilledAndTheServerKeepsServing) {
  const std::string slow = scratch_ / "slow-replayer.sh";
  testsupport::WriteFile(slow, "#!/bin/sh\nexec sleep 300\n");
  fs::permissions(slow, fs::perms::owner_all);
  ServerProcess& s = Start(slow, {"--replay-build", "0.1.0", "--replay-seconds", "1"});
  auto c = s.Client();
  Player p = NewPlayer(*c);
  int status = 0;
  const auto t0 = std::chrono::steady_clock::now();
  ReportWith(*c, p, summary_["score_best"], "slow", replay_, &status);
  ASSERT_EQ(status, 200);
  EXPECT_EQ(c->Get("/v1/health")->status, 200);  // answered while the replay runs
  EXPECT_EQ(WaitForVerdict(*c, p, "slow"), "rejected");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_NE(testsupport::ReadFile(s.err).find("budget"), std::string::npos);
}

std::string WithSetting(const std::string& replay, const std::string& line) {
  const size_t at = replay.find("frames ");
  return replay.substr(0, at) + line + "\n" + replay.substr(at);
}

TEST_P(VerifiedScores, AStartThePlayerCouldNotHaveBoughtIsNotVerified) {
  const std::string fresh = "fresh.board";
  ServerProcess& s =
      Start(BinaryDir() + "/tallowmoor", {"--board", kBoard, "--board", fresh, "--fixed-start-board", fresh});
  auto c = s.Client();
  Player p = NewPlayer(*c);
  const int64_t best = summary_["score_best"];
  struct Case {
    std::string setting, board;
  } cases[] = {
      {"setting hpPoint=100000", kBoard},    // beyond what the shop sells
      {"setting hpPoint=5", kBoard},         // 45 coins of upgrades, none earned yet
      {"setting coin=50", kBoard},           // coins never earned
      {"setting playerArrowSet=3", kBoard},  // an arrow kind no verified best unlocked
      {"setting secretBoost=1", kBoard},     // nothing the service knows
      {"setting scoreBest=1", fresh},        // a fixed start is the fresh one
  };
  int n = 0;
  for (const Case& k : cases) {
    json body = {{"score", best},
                 {"report_id", "f" + std::to_string(++n)},
                 {"kills", best},
                 {"match_seconds", 600},
                 {"replay", common::EncodeBase64(WithSetting(replay_, k.setting))}};
    auto r = c->Post(("/v1/leaderboards/" + k.board + "/scores").c_str(), p.Auth(), body.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << k.setting << ": " << r->body;
    EXPECT_EQ(json::parse(r->body)["error"], "bad_replay") << k.setting;
  }
  // Settings that change nothing a score depends on are fine, on either board.
  int status = 0;
  json r = ReportWith(*c, p, best, "ok", WithSetting(replay_, "setting soundOnOff=1"), &status);
  EXPECT_EQ(status, 200) << r.dump();
  EXPECT_EQ(WaitForVerdict(*c, p, "ok"), "verified") << testsupport::ReadFile(s.err);
}

TEST_P(VerifiedScores, AReplayIsAcceptedOnceForTheAccountThatReportedIt) {
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor");
  auto c = s.Client();
  Player owner = NewPlayer(*c, "Owner"), thief = NewPlayer(*c, "Thief");
  const int64_t best = summary_["score_best"];
  int status = 0;
  json r = ReportWith(*c, owner, best, "o1", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  // A retry of the same report is the same report.
  r = ReportWith(*c, owner, best, "o1", replay_, &status);
  EXPECT_EQ(status, 200) << r.dump();
  // The same run for another account, also with its build and config lines changed; and again as a new report.
  std::string edited = replay_;
  edited.replace(edited.find("build 0.1.0"), 11, "build 0.1.0\nconfig app_id=other");
  for (const auto& [who, id, bytes] :
       {std::tuple{&thief, "t1", replay_}, std::tuple{&thief, "t2", edited}, std::tuple{&owner, "o2", replay_}}) {
    r = ReportWith(*c, *who, best, id, bytes, &status);
    EXPECT_EQ(status, 400) << id << ": " << r.dump();
    EXPECT_EQ(r["error"], "bad_replay") << id;
    EXPECT_EQ(c->Get((kScores + "/" + id).c_str(), who->Auth())->status, 404) << id;  // nothing stored
  }
  EXPECT_EQ(WaitForVerdict(*c, owner, "o1"), "verified");
}

TEST_P(VerifiedScores, AFullQueueSaysTryLaterAndEachPlayerHasOnePendingReplay) {
  const std::string stuck = scratch_ / "stuck-replayer.sh";
  testsupport::WriteFile(stuck, "#!/bin/sh\nexec sleep 300\n");
  fs::permissions(stuck, fs::perms::owner_all);
  ServerProcess& s = Start(stuck, {"--replay-build", "0.1.0", "--verify-queue", "1"});
  auto c = s.Client();
  Player a = NewPlayer(*c, "A"), b = NewPlayer(*c, "B");
  const int64_t best0 = summaries_[0]["score_best"], best1 = summaries_[1]["score_best"];
  int status = 0;
  json r = ReportWith(*c, a, best0, "a1", replays_[0], &status);
  ASSERT_EQ(status, 200) << r.dump();
  // The queue holds one: another player is told to try later, and nothing is stored.
  auto busy = c->Post(kScores.c_str(), b.Auth(),
                      json{{"score", best1},
                           {"report_id", "b1"},
                           {"kills", best1},
                           {"match_seconds", 600},
                           {"replay", common::EncodeBase64(replays_[1])}}
                          .dump(),
                      "application/json");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503) << busy->body;
  EXPECT_EQ(json::parse(busy->body)["error"], "verify_busy");
  EXPECT_FALSE(busy->get_header_value("Retry-After").empty());
  EXPECT_EQ(c->Get((kScores + "/b1").c_str(), b.Auth())->status, 404);
  // A score of 0 could not enter the board: its replay is not queued, the report is taken.
  r = ReportWith(*c, b, 0, "b0", replays_[2], &status);
  EXPECT_EQ(status, 200) << r.dump();
  EXPECT_EQ(r["verification"], "none");
  // The same player's newer best takes the place of its pending one.
  r = ReportWith(*c, a, best1, "a2", replays_[1], &status);
  EXPECT_EQ(status, 200) << r.dump();
  EXPECT_EQ(r["verification"], "pending");
  auto state = [&](const Player& p, const std::string& id) {
    return json::parse(c->Get((kScores + "/" + id).c_str(), p.Auth())->body)["verification"];
  };
  EXPECT_EQ(state(a, "a1"), "superseded");
  EXPECT_EQ(state(a, "a2"), "pending");
}

TEST_P(VerifiedScores, ReplayersRunAsWorkerProcessesThatTakeJobsFromTheDatabase) {
  // The API replays nothing itself; a worker process on the same database does.
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor", {"--replay-workers", "0"});
  auto c = s.Client();
  Player p = NewPlayer(*c, "Far");
  int status = 0;
  json r = ReportWith(*c, p, summary_["score_best"], "w1", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  std::vector<std::string> argv = {
      BinaryDir() + "/tallowmoor-server", "--verify-worker", "--db", Database(), "--replayer",
      BinaryDir() + "/tallowmoor"};
  if (kSanitized) argv.insert(argv.end(), {"--replay-memory-mb", "0"});
  const std::string log = scratch_ / "worker.log";
  const pid_t worker = SpawnProgram(argv, log, log);
  ASSERT_GT(worker, 0);
  EXPECT_EQ(WaitForVerdict(*c, p, "w1"), "verified") << testsupport::ReadFile(log);
  kill(worker, SIGTERM);
  int st = 0;
  waitpid(worker, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << testsupport::ReadFile(log);
  EXPECT_NE(testsupport::ReadFile(log).find("verify_worker_started"), std::string::npos);
}

TEST_P(VerifiedScores, TheReplayerChildRunsUnderItsOpenFileLimit) {
  // A stand-in replayer whose "best" is its own open-file limit: verified only if the limit is set.
  const std::string probe = scratch_ / "limit-replayer.sh";
  testsupport::WriteFile(probe, "#!/bin/sh\necho \"{\\\"score_best\\\": $(ulimit -n)}\"\n");
  fs::permissions(probe, fs::perms::owner_all);
  ServerProcess& s = Start(probe, {"--replay-build", "0.1.0"});
  auto c = s.Client();
  Player p = NewPlayer(*c);
  int status = 0;
  json r = ReportWith(*c, p, 64, "fd", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  EXPECT_EQ(WaitForVerdict(*c, p, "fd"), "verified") << testsupport::ReadFile(s.err);
}

TEST_P(VerifiedScores, AVerdictWhoseWriteFailsLandsOnceTheDatabaseIsBack) {
  // A stand-in replayer that says when it runs, waits for the test's go, then
  // gives the reported best; each run leaves a line in `runs`.
  const std::string gated = scratch_ / "gated-replayer.sh", started = scratch_ / "started", go = scratch_ / "go",
                    runs = scratch_ / "runs";
  const int64_t best = summary_["score_best"];
  testsupport::WriteFile(gated, "#!/bin/sh\necho run >> " + runs + "\n: > " + started + "\nwhile [ ! -e " + go +
                                    " ]; do sleep 0.05; done\necho '{\"score_best\": " + std::to_string(best) + "}'\n");
  fs::permissions(gated, fs::perms::owner_all);
  ServerProcess& s = Start(gated, {"--replay-build", "0.1.0"});
  auto c = s.Client();
  Player p = NewPlayer(*c, "Steady");
  int status = 0;
  json r = ReportWith(*c, p, best, "late", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }, 60)) << testsupport::ReadFile(s.err);

  // The moment the verdict comes, the database takes no write: SQLite's file is
  // locked by another writer, PostgreSQL is down (its connections dropped).
  sqlite3* holder = nullptr;
  if (GetParam() == "sqlite") {
    ASSERT_EQ(sqlite3_open_v2(Database().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(holder, 10000);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  } else {
    ASSERT_TRUE(Postgres::Get().Halt());
  }
  testsupport::WriteFile(go, "");
  const bool failed =
      WaitUntil([&] { return testsupport::ReadFile(s.err).find("\"verdict_write_failed\"") != std::string::npos; }, 60);
  if (holder) {
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  } else {
    ASSERT_TRUE(Postgres::Get().Resume());
  }
  ASSERT_TRUE(failed) << testsupport::ReadFile(s.err);

  // The same run's verdict lands, well before the job's lease would let a
  // replayer judge it a second time.
  EXPECT_EQ(WaitForVerdict(*c, p, "late"), "verified") << testsupport::ReadFile(s.err);
  EXPECT_EQ(testsupport::ReadFile(runs), "run\n");
  json board = json::parse(c->Get(("/v1/leaderboards/" + kBoard + "?verified=1").c_str())->body);
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["score"], best);
}

TEST_P(VerifiedScores, TheReplayerChildHoldsNoneOfTheServersDescriptorsAndRunsUnderItsLimits) {
  // A stand-in replayer that writes down its open descriptors and its limits.
  const std::string probe = scratch_ / "probe-replayer.sh", fds = scratch_ / "fds", limits = scratch_ / "limits";
  // (A second shell writes the files, so this one's descriptors stay as they came.)
  testsupport::WriteFile(probe, "#!/bin/sh\n/bin/sh -c \"ls -l /proc/$$/fd > " + fds + "; cat /proc/$$/limits > " +
                                    limits + "\"\necho '{\"score_best\": 7}'\n");
  fs::permissions(probe, fs::perms::owner_all);
  // The shell runs under the memory limit even in a sanitizer build.
  ServerProcess& s = Start(probe, {"--replay-build", "0.1.0", "--replay-memory-mb", "256"});
  auto c = s.Client();
  // Client connections open in the server while it replays.
  const int idle = ConnectLoopback(s.port);
  ASSERT_GE(idle, 0);
  Player p = NewPlayer(*c);
  int status = 0;
  json r = ReportWith(*c, p, 7, "probe", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  EXPECT_EQ(WaitForVerdict(*c, p, "probe"), "verified") << testsupport::ReadFile(s.err);
  close(idle);

  // Descriptors: the standard three (stdout is the server's pipe) and the
  // shell's own hold on its script; no socket, no database, nothing else.
  std::map<int, std::string> open;
  std::istringstream listing(testsupport::ReadFile(fds));
  for (std::string line; std::getline(listing, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t name = line.rfind(' ', arrow - 1);
    open[std::stoi(line.substr(name + 1, arrow - name - 1))] = line.substr(arrow + 4);
  }
  ASSERT_GE(open.size(), 3u) << testsupport::ReadFile(fds);
  EXPECT_EQ(open[0], "/dev/null");
  EXPECT_EQ(open[1].rfind("pipe:", 0), 0u) << open[1];
  EXPECT_EQ(open[2], "/dev/null");
  for (const auto& [fd, target] : open) {
    if (fd > 2) {
      EXPECT_EQ(target, probe) << "descriptor " << fd << " came from the server";
    }
  }

  // Limits (soft and hard) as /proc shows them.
  struct Limit {
    std::string name, value;
  };
  const Limit table[] = {
      {"Max open files", "64"},
      {"Max processes", "2048"},
      {"Max address space", std::to_string(512ll << 20)},  // twice the heap budget
      {"Max data size", std::to_string(256ll << 20)},
      {"Max cpu time", "61"},  // the 60 s budget and a second
      {"Max file size", std::to_string(64ll << 20)},
      {"Max core file size", "0"},
  };
  const std::string text = testsupport::ReadFile(limits);
  for (const Limit& l : table) {
    const size_t at = text.find(l.name + " ");
    ASSERT_NE(at, std::string::npos) << l.name << "\n" << text;
    std::istringstream row(text.substr(at + l.name.size(), text.find('\n', at) - at - l.name.size()));
    std::string soft, hard;
    row >> soft >> hard;
    EXPECT_EQ(soft, l.value) << l.name;
    if (l.name != "Max cpu time") {
      EXPECT_EQ(hard, l.value) << l.name;
    }
  }
}

json ReadJson(httplib::Client& c, const std::string& path, const httplib::Headers& h = {}) {
  auto r = c.Get(path.c_str(), h);
  return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
}

TEST_P(VerifiedScores, ADailyBoardRanksOnlyReplayedRunsOfTheDaysSeedFromTheFixedStart) {
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor");
  auto c = s.Client();
  Player p = NewPlayer(*c, "Daily"), liar = NewPlayer(*c, "Liar"), rich = NewPlayer(*c, "Rich");
  const std::string board = common::DailyBoard(today_);
  // Rich has earned coins in a verified run: elsewhere a start with an upgrade
  // bought from them is fine, on a daily board it is not.
  int status = 0;
  json r = ReportWith(*c, rich, summary_["score_best"], "earn", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  ASSERT_EQ(WaitForVerdict(*c, rich, "earn"), "verified") << testsupport::ReadFile(s.err);
  const int64_t best = dailySummary_["score_best"];
  ASSERT_GT(best, 0);
  const auto post = [&](const Player& who, const std::string& b, int64_t score, const std::string& id,
                        const std::string* replay) {
    json body = {{"score", score}, {"report_id", id}, {"kills", score}, {"match_seconds", 600}};
    if (replay) body["replay"] = common::EncodeBase64(*replay);
    auto r = c->Post(("/v1/leaderboards/" + b + "/scores").c_str(), who.Auth(), body.dump(), "application/json");
    return r ? std::make_pair(r->status, json::parse(r->body, nullptr, false)) : std::make_pair(0, json());
  };
  const int64_t start = common::DayStart(today_);
  const std::string long_over = common::DailyBoard(common::DayOfUnixTime(start - 3 * 86400));
  const std::string future = common::DailyBoard(common::DayOfUnixTime(start + 2 * 86400));
  const std::string other_seed = replay_, upgraded = WithSetting(dailyReplay_, "setting hpPoint=1"),
                    coins = WithSetting(dailyReplay_, "setting coin=5");
  struct Case {
    std::string board;
    const std::string* replay;
    const char* error;
  } refused[] = {
      {board, nullptr, "replay_required"},     // a score alone is never ranked here
      {board, &other_seed, "bad_replay"},      // another day's (or any other) seed
      {board, &upgraded, "bad_replay"},        // a bought upgrade
      {board, &coins, "bad_replay"},           // a start with coins
      {long_over, &dailyReplay_, "day_over"},  // three days ago: past the 36 hours after its end
      {future, &dailyReplay_, "day_not_started"},
  };
  int n = 0;
  for (const Case& k : refused) {
    auto [status, body] = post(rich, k.board, best, "r" + std::to_string(++n), k.replay);
    EXPECT_EQ(status, 400) << k.board << " " << n << ": " << body.dump();
    EXPECT_EQ(body["error"], k.error) << k.board << " " << n;
  }
  // An inflated claim of the same run is taken but never ranked; the honest one is.
  const std::string variant = WithSetting(dailyReplay_, "setting soundOnOff=1");
  auto [ls, lb] = post(liar, board, best + 1, "lie", &variant);
  ASSERT_EQ(ls, 200) << lb.dump();
  auto [hs, hb] = post(p, board, best, "honest", &dailyReplay_);
  ASSERT_EQ(hs, 200) << hb.dump();
  EXPECT_EQ(hb["verification"], "pending");
  EXPECT_EQ(WaitForVerdict(*c, liar, "lie"), "rejected");
  EXPECT_EQ(WaitForVerdict(*c, p, "honest"), "verified") << testsupport::ReadFile(s.err);
  // Read without asking, a daily board is the verified one.
  json read = ReadJson(*c, "/v1/leaderboards/" + board, liar.Auth());
  EXPECT_EQ(read["verified_only"], true) << read.dump();
  ASSERT_EQ(read["entries"].size(), 1u) << read.dump();
  EXPECT_EQ(read["entries"][0]["name"], "Daily");
  EXPECT_EQ(read["entries"][0]["score"], best);
  EXPECT_EQ(read["me"], nullptr);  // the liar's unverified score ranks nowhere here
  // The day's report lands on the day's board alone.
  const json plain = ReadJson(*c, "/v1/leaderboards/" + kBoard);
  ASSERT_EQ(plain["entries"].size(), 1u) << plain.dump();
  EXPECT_EQ(plain["entries"][0]["name"], "Rich");
  // The upgraded start that a daily board refused is one Rich could have bought.
  r = ReportWith(*c, rich, best, "bought", upgraded, &status);
  EXPECT_EQ(status, 200) << r.dump();
}

// The kept replay of a verified best, served by an id that says nothing of its
// player, cached for good, replaced by a newer best, through the front too.
TEST_P(VerifiedScores, AVerifiedBestsReplayIsKeptAndServedByAnOpaqueId) {
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor", {"--trusted-proxy", "127.0.0.1"});
  auto c = s.Client();
  Player p = NewPlayer(*c, "Keeper");
  // Two runs of this player, the lower first.
  std::vector<size_t> order = {0, 1, 2};
  std::sort(order.begin(), order.end(),
            [](size_t a, size_t b) { return summaries_[a]["score_best"] < summaries_[b]["score_best"]; });
  const size_t low = order[0], high = order[2];
  ASSERT_LT(summaries_[low]["score_best"], summaries_[high]["score_best"]);
  int status = 0;
  json r = ReportWith(*c, p, summaries_[low]["score_best"], "k1", replays_[low], &status);
  ASSERT_EQ(status, 200) << r.dump();
  ASSERT_EQ(WaitForVerdict(*c, p, "k1"), "verified") << testsupport::ReadFile(s.err);
  json board = ReadJson(*c, "/v1/leaderboards/" + kBoard + "?verified=1", p.Auth());
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  const std::string first = board["entries"][0].value("replay_id", "");
  ASSERT_EQ(first.size(), 32u) << board.dump();
  EXPECT_EQ(first.find(p.id.substr(0, 8)), std::string::npos);
  EXPECT_EQ(board["me"].value("replay_id", ""), first);
  // The plain board shows it too: there the best is the same verified score.
  const json plainFirst = ReadJson(*c, "/v1/leaderboards/" + kBoard);
  EXPECT_EQ(plainFirst["entries"][0].value("replay_id", ""), first);
  EXPECT_EQ(plainFirst["entries"][0]["verified"], true);
  EXPECT_EQ(plainFirst["verifies_runs"], true);

  auto got = c->Get(("/v1/replays/" + first).c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, replays_[low]);
  EXPECT_EQ(got->get_header_value("ETag"), "\"" + first + "\"");
  EXPECT_NE(got->get_header_value("Cache-Control").find("immutable"), std::string::npos);
  auto again = c->Get(("/v1/replays/" + first).c_str(), {{"If-None-Match", "\"" + first + "\""}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_EQ(again->body, "");
  for (const std::string& bad : {std::string(32, '0'), std::string("nothex"), p.id, first + "0"}) {
    auto none = c->Get(("/v1/replays/" + bad).c_str());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404) << bad;
  }
  // Through the front an operator runs.
  NginxFront front(scratch_.path());
  ASSERT_TRUE(front.Start(s.port));
  httplib::Client viaFront("127.0.0.1", front.port);
  auto proxied = viaFront.Get(("/v1/replays/" + first).c_str());
  ASSERT_TRUE(proxied);
  EXPECT_EQ(proxied->status, 200);
  EXPECT_EQ(proxied->body, replays_[low]);
  EXPECT_EQ(proxied->get_header_value("ETag"), "\"" + first + "\"");

  // A newer best replaces the kept replay under a new id.
  r = ReportWith(*c, p, summaries_[high]["score_best"], "k2", replays_[high], &status);
  ASSERT_EQ(status, 200) << r.dump();
  ASSERT_EQ(WaitForVerdict(*c, p, "k2"), "verified") << testsupport::ReadFile(s.err);
  board = ReadJson(*c, "/v1/leaderboards/" + kBoard + "?verified=1");
  const std::string second = board["entries"][0].value("replay_id", "");
  ASSERT_EQ(second.size(), 32u);
  EXPECT_NE(second, first);
  EXPECT_EQ(c->Get(("/v1/replays/" + second).c_str())->body, replays_[high]);
  EXPECT_EQ(c->Get(("/v1/replays/" + first).c_str())->status, 404);
  // A score nobody replayed has no replay to watch, and a higher unverified best
  // is not the kept run (the verified board still shows it).
  const int64_t above = int64_t{summaries_[high]["score_best"]} + 1;
  json higher = {{"score", above}, {"report_id", "k3"}, {"kills", above}, {"match_seconds", 600}};
  ASSERT_EQ(c->Post(kScores.c_str(), p.Auth(), higher.dump(), "application/json")->status, 200);
  EXPECT_EQ(ReadJson(*c, "/v1/leaderboards/" + kBoard + "?verified=1")["entries"][0].value("replay_id", ""), second);
  Player other = NewPlayer(*c, "Unverified");
  json plain = {{"score", 5}, {"report_id", "u1"}, {"kills", 5}, {"match_seconds", 600}};
  ASSERT_EQ(c->Post(kScores.c_str(), other.Auth(), plain.dump(), "application/json")->status, 200);
  const json plainBoard = ReadJson(*c, "/v1/leaderboards/" + kBoard);
  ASSERT_EQ(plainBoard["entries"].size(), 2u) << plainBoard.dump();
  for (const json& e : plainBoard["entries"]) {
    EXPECT_FALSE(e.contains("replay_id")) << e.dump();
    EXPECT_EQ(e["verified"], false) << e.dump();
  }
}

// A database from before replays were kept: its verified bests have none to
// watch, and the next verified best is kept.
TEST_P(VerifiedScores, ADatabaseFromBeforeKeptReplaysStillServes) {
  ASSERT_NO_FATAL_FAILURE(OneVerifiedBestThenStop("Old", "o1"));
  // What the older service left: no table of kept replays.
  if (GetParam() == "postgresql") {
    const std::string url = Database();
    const std::string name = url.substr(std::string("postgresql:///").size(), url.find('?') - 14);
    ASSERT_EQ(Postgres::Get().Exec(name, "DROP TABLE best_replays"), "");
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE best_replays", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor");
  auto c = s.Client();
  json board = ReadJson(*c, "/v1/leaderboards/" + kBoard + "?verified=1");
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_FALSE(board["entries"][0].contains("replay_id"));
  Player p = NewPlayer(*c, "New");
  int status = 0;
  ReportWith(*c, p, summaries_[1]["score_best"], "n1", replays_[1], &status);
  ASSERT_EQ(status, 200);
  ASSERT_EQ(WaitForVerdict(*c, p, "n1"), "verified");
  board = ReadJson(*c, "/v1/leaderboards/" + kBoard + "?verified=1");
  int watchable = 0;
  for (const json& e : board["entries"]) watchable += e.contains("replay_id") && e["name"] == "New";
  EXPECT_EQ(watchable, 1) << board.dump();
}

// Kept replays of old days' daily boards go after the retention (at start, and
// hourly): the board keeps its entries, which then carry no replay_id, and the
// replay's id answers 404. Recent days and other boards keep theirs.
TEST_P(VerifiedScores, KeptReplaysOfOldDailyBoardsGoAfterTheRetention) {
  ASSERT_NO_FATAL_FAILURE(OneVerifiedBestThenStop("Archer", "d1"));
  // The same verified best on daily boards of earlier days (the service takes a
  // day's reports only around that day: the rows are made as it would have made them).
  const int64_t today = std::time(nullptr);
  const auto board = [&](int daysAgo) { return common::DailyBoard(common::DayOfUnixTime(today - daysAgo * 86400)); };
  struct Day {
    int daysAgo;
    char id;  // the replay id: 32 times this letter
  };
  const std::vector<Day> days = {{40, 'a'}, {10, 'b'}, {2, 'c'}};
  std::string sql;
  for (const Day& d : days) {
    const std::string b = board(d.daysAgo), id(32, d.id);
    sql += "INSERT INTO scores(board, player_id, score, verified) SELECT '" + b +
           "', player_id, score, verified FROM scores WHERE board = '" + kBoard + "';";
    sql += "INSERT INTO best_replays(board, player_id, score, replay_id, replay) SELECT '" + b +
           "', player_id, score, '" + id + "', replay FROM best_replays WHERE board = '" + kBoard + "';";
  }
  // A board of another name that only starts like a daily one is not a day's.
  sql +=
      "INSERT INTO best_replays(board, player_id, score, replay_id, replay) SELECT 'daily-2000-01-0x', player_id, "
      "score, '" +
      std::string(32, 'd') + "', replay FROM best_replays WHERE board = '" + kBoard + "';";
  if (GetParam() == "postgresql") {
    const std::string url = Database();
    const std::string name = url.substr(std::string("postgresql:///").size(), url.find('?') - 14);
    ASSERT_EQ(Postgres::Get().Exec(name, sql), "");
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  struct Round {
    std::vector<std::string> flags;
    std::string kept;  // the letters of the replay ids still served
  } rounds[] = {
      {{"--daily-replay-days", "0"}, "abcd"},  // 0 keeps them forever
      {{}, "bcd"},                             // 30 days by default
      {{"--daily-replay-days", "5"}, "cd"},
      {{"--daily-replay-days", "1"}, "cd"},  // 2 days ago: its board may still take reports
  };
  for (const Round& r : rounds) {
    ServerProcess& s = Start(BinaryDir() + "/tallowmoor", r.flags);
    auto c = s.Client();
    const std::string what = "with " + (r.flags.empty() ? std::string("the default") : r.flags[1]);
    for (const Day& d : days) {
      const json entries = ReadJson(*c, "/v1/leaderboards/" + board(d.daysAgo))["entries"];
      ASSERT_EQ(entries.size(), 1u) << what << ": the board keeps its score, " << d.daysAgo << " days ago";
      const bool kept = r.kept.find(d.id) != std::string::npos;
      EXPECT_EQ(entries[0].value("replay_id", ""), kept ? std::string(32, d.id) : "")
          << what << ", " << d.daysAgo << " days ago";
    }
    for (char id : std::string("abcd")) {
      auto got = c->Get(("/v1/replays/" + std::string(32, id)).c_str());
      ASSERT_TRUE(got);
      EXPECT_EQ(got->status, r.kept.find(id) != std::string::npos ? 200 : 404) << what << ", replay " << id;
    }
    const json normal = ReadJson(*c, "/v1/leaderboards/" + kBoard);
    EXPECT_EQ(normal["entries"][0].value("replay_id", "").size(), 32u) << what << ": another board keeps its replay";
    server_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, VerifiedScores, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace servertest
