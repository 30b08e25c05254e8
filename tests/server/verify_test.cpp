// Verified scores: a report that carries the replay of its run is replayed by
// the real game program in a child process; the score counts as verified only
// when the replay gives the same best. Bad replays get a clear 400 and a replay
// that runs too long is killed without holding up the server.
#include "common/base64.h"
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

class VerifiedScores : public ::testing::Test {
 protected:
  // A real recorded run of the built game and its summary.
  static void SetUpTestSuite() {
    dir_ = new testsupport::ScratchDir("tallow-verify");
    const std::string out = *dir_ / "summary.json";
    ASSERT_EQ(RunProgram({BinaryDir() + "/tallowmoor", "--headless", "--autoplay", "--frames", "4800", "--seed", "3",
                          "--record", *dir_ / "run.rep", "--summary", out},
                         *dir_ / "record.log"),
              0);
    summary_ = json::parse(testsupport::ReadFile(out));
    replay_ = testsupport::ReadFile(*dir_ / "run.rep");
  }
  static void TearDownTestSuite() { delete dir_; }

  ServerProcess& Start(const std::string& replayer, std::vector<std::string> more = {}) {
    std::vector<std::string> flags = {"--rate-ip",  "0",      "--rate-player",    "0",
                                      "--replayer", replayer, "--replay-seconds", "60"};
    if (kSanitized) flags.insert(flags.end(), {"--replay-memory-mb", "0"});
    flags.insert(flags.end(), more.begin(), more.end());
    server_ = std::make_unique<ServerProcess>(scratch_ / "board.sqlite", scratch_.path(), flags);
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
  testsupport::ScratchDir scratch_{"tallow-verify"};
  std::unique_ptr<ServerProcess> server_;
};
testsupport::ScratchDir* VerifiedScores::dir_ = nullptr;
json VerifiedScores::summary_;
std::string VerifiedScores::replay_;

TEST_F(VerifiedScores, MatchingReplayIsVerifiedAndAnInflatedOneIsNot) {
  ServerProcess& s = Start(BinaryDir() + "/tallowmoor");
  auto c = s.Client();
  Player honest = NewPlayer(*c, "Honest"), liar = NewPlayer(*c, "Liar");
  const int64_t best = summary_["score_best"];
  ASSERT_GT(best, 0);
  int status = 0;
  json r = ReportWith(*c, honest, best, "h1", replay_, &status);
  ASSERT_EQ(status, 200) << r.dump();
  EXPECT_EQ(r["verification"], "pending");
  r = ReportWith(*c, liar, best + 5, "l1", replay_, &status);  // the same run, a bigger claim
  ASSERT_EQ(status, 200) << r.dump();
  EXPECT_EQ(WaitForVerdict(*c, honest, "h1"), "verified") << testsupport::ReadFile(s.err);
  EXPECT_EQ(WaitForVerdict(*c, liar, "l1"), "rejected");

  auto all = json::parse(c->Get(("/v1/leaderboards/" + kBoard).c_str())->body);
  EXPECT_EQ(all["entries"].size(), 2u);
  auto verified = json::parse(c->Get(("/v1/leaderboards/" + kBoard + "?verified=1").c_str())->body);
  ASSERT_EQ(verified["entries"].size(), 1u) << verified.dump();
  EXPECT_EQ(verified["entries"][0]["name"], "Honest");
  EXPECT_EQ(verified["entries"][0]["score"], best);
}

TEST_F(VerifiedScores, BadReplaysGetA400AndNothingIsStored) {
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

TEST_F(VerifiedScores, AReplayLeftPendingByAKillIsCheckedAfterTheRestart) {
  const std::string stuck = scratch_ / "stuck-replayer.sh";
  testsupport::WriteFile(stuck, "#!/bin/sh\nexec sleep 300\n");
  fs::permissions(stuck, fs::perms::owner_all);
  ServerProcess& s = Start(stuck, {"--replay-build", "0.1.0"});
  auto c = s.Client();
  Player p = NewPlayer(*c, "Patient");
  int status = 0;
  ReportWith(*c, p, summary_["score_best"], "wait", replay_, &status);
  ASSERT_EQ(status, 200);
  s.Kill(SIGKILL);
  // The same database, now with a replayer that works.
  auto again = std::make_unique<ServerProcess>(scratch_ / "board.sqlite", scratch_.path(),
                                               std::vector<std::string>{"--replayer", BinaryDir() + "/tallowmoor"});
  if (kSanitized) again->extra.insert(again->extra.end(), {"--replay-memory-mb", "0"});
  ASSERT_TRUE(again->Start());
  auto c2 = again->Client();
  EXPECT_EQ(WaitForVerdict(*c2, p, "wait"), "verified") << testsupport::ReadFile(again->err);
  EXPECT_NE(testsupport::ReadFile(again->err).find("replays_requeued"), std::string::npos);
}

TEST_F(VerifiedScores, AReplayPastItsBudgetIsKilledAndTheServerKeepsServing) {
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

}  // namespace
}  // namespace servertest
