// The online client against servers that misbehave on purpose: one that never
// answers, one that trickles a byte a second, one that floods, one that sends
// garbage, a proxy's 403 and a 429 with Retry-After. Frames stay short, exit stays
// bounded, every report is on disk before it is sent, and no report is dropped
// by a refusal that a retry may overcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>

#include "engine/services/online_games.h"
#include "engine/storage/config.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"
#include "support/hostile_http.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::LogCapture;
using service_test::ReadFile;
using service_test::ScratchDir;

namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Resident memory of this process in MB.
double ResidentMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

class HostileService : public ::testing::Test {
 protected:
  void TearDown() override {
    world_.reset();
    Settings::UseMemoryOnly();
    Config::Reset();
    SetHeadless(false);
  }
  // A world set up as the game does it, talking to `url`.
  OnlineGamesClient& Game(const std::string& url) {
    Config::Reset();
    Config::Set(OnlineGamesClient::kUrlSetting, url);
    SetHeadless(false);  // a player's window: board reads are never awaited in a frame
    EXPECT_TRUE(Settings::Open(dir_.path()));
    world_ = std::make_unique<World>();
    world_->GetOrCreateModule<InputModule>();
    world_->GetOrCreateModule<UIModule>();
    auto* online = dynamic_cast<OnlineGamesClient*>(&Games::Client());
    EXPECT_NE(online, nullptr);
    online->backoffBaseSeconds = 0.05f;
    online->backoffMaxSeconds = 0.2f;
    online->SetRequestLimits(1.5, 64 * 1024);
    online->Initialize(GamesClientConfigBuilder().Build());
    online->Activate();
    return *online;
  }
  // Runs frames until `done` or `seconds`; returns done() and keeps the longest frame.
  bool Until(const std::function<bool()>& done, double seconds = 10) {
    const auto start = Clock::now();
    while (Since(start) < seconds) {
      if (done()) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  void Frame() {
    const auto t = Clock::now();
    world_->Frame(1.f / 60);
    longest_ = std::max(longest_, Since(t));
  }
  double Exit() {
    const auto t = Clock::now();
    world_.reset();
    return Since(t);
  }
  std::string Outbox() { return ReadFile(dir_ / "outbox.ini"); }
  std::string Status() {
    GameObject* card = LocalGames().overlay().Root()->FindChild("leaderboardCard");
    GameObject* o = card ? card->FindChild("leaderboardStatus") : nullptr;
    return o ? o->GetComponent<Label>()->text : "<missing>";
  }

  ScratchDir dir_;
  std::unique_ptr<World> world_;
  double longest_ = 0;
};

// The report ids of a request body, "" when none.
std::string ReportId(const std::string& body) {
  std::smatch m;
  return std::regex_search(body, m, std::regex("\"report_id\":\"([0-9a-f]+)\"")) ? m[1].str() : "";
}

TEST_F(HostileService, FramesStayShortExitIsBoundedAndReportsReachDiskAgainstEachBadServer) {
  struct Case {
    const char* name;
    hostile::Handler handler;
  };
  const Case cases[] = {
      {"never answers", hostile::NeverAnswers()},
      {"trickles a byte a second", hostile::TricklesAByteASecond()},
      {"sends a 600 MB body", hostile::HugeBody()},
      {"sends garbage", hostile::Garbage()},
      {"signs in, then never answers", hostile::SignsInThen(hostile::NeverAnswers())},
      {"signs in, then trickles", hostile::SignsInThen(hostile::TricklesAByteASecond())},
      {"signs in, then sends a 600 MB body", hostile::SignsInThen(hostile::HugeBody())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostile::Server server(c.handler);
    const double memoryBefore = ResidentMb();
    longest_ = 0;
    OnlineGamesClient& games = Game(server.url());
    Social::AuthenticateLocalUser(nullptr);
    // Three matches and their reports, and the board opened meanwhile.
    for (int score = 1; score <= 3; ++score) {
      Games::NoteMatch(score, {{"kills", score}, {"match_seconds", 30 * score}});
      Social::ReportScore(score, kBoard, nullptr);
      Frame();
    }
    games.ShowLeaderboardUI(kBoard);
    // Each report reaches the file while the network is still stuck.
    ASSERT_TRUE(Until(
        [&] {
          const std::string text = Outbox();
          return text.find(" 1 kills=1") != std::string::npos && text.find(" 2 kills=2") != std::string::npos &&
                 text.find(" 3 kills=3") != std::string::npos;
        },
        1))
        << Outbox();  // a file write takes milliseconds; a network wait, seconds
    // Long enough for each request's deadline to pass and the retries to start.
    Until([] { return false; }, 2.5);
    const double memoryGrowth = ResidentMb() - memoryBefore;
    const double exit = Exit();
    std::printf("[ figures  ] %-36s longest frame %.1f ms, exit %.3f s, memory +%.0f MB, requests %zu\n", c.name,
                longest_ * 1000, exit, memoryGrowth, server.requests().size());
    EXPECT_LT(longest_, 0.1);
    EXPECT_LT(exit, 2.0);
    EXPECT_LT(memoryGrowth, 64);
    // Each request ended at its deadline and was tried again.
    EXPECT_GE(server.requests().size(), 3u);
    // Still there for the next run.
    const std::string text = Outbox();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') - 1, 4) << text;  // a comment, three reports, the best
    Settings::UseMemoryOnly();
    std::filesystem::remove(dir_ / "outbox.ini");
    std::filesystem::remove(dir_ / "player.ini");
  }
}

TEST_F(HostileService, ABoardAnswerThisGameCannotReadShowsOfflineWithOneLogLine) {
  const char* bodies[] = {R"({})", R"({"entries":[{"rank":1,"name":"A"}]})", R"({"entries":[],"me":{"rank":1}})",
                          R"({"entries":[{"rank":1,"name":"A","score":"9"}]})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    hostile::Server server(
        hostile::SignsInThen([body](const hostile::Request&, hostile::Connection& c) { c.Answer(200, body); }));
    LogCapture log;
    OnlineGamesClient& games = Game(server.url());
    games.ShowLeaderboardUI(kBoard);
    ASSERT_TRUE(Until([&] { return Status() == "offline: scores on this device"; })) << Status();
    int lines = 0;
    for (const std::string& l : log.lines)
      lines += l.find("leaderboard answer this game cannot read") != std::string::npos;
    EXPECT_EQ(lines, 1);
    Exit();
    Settings::UseMemoryOnly();
  }
}

TEST_F(HostileService, AProxysForbiddenKeepsTheReportAndItIsTriedAgain) {
  std::atomic<int> offDisk{0};
  const std::string outbox = dir_ / "outbox.ini";
  hostile::Server server(hostile::SignsInThen([&](const hostile::Request& r, hostile::Connection& c) {
    // What is sent must be on disk already.
    if (ReadFile(outbox).find(ReportId(r.body)) == std::string::npos) ++offDisk;
    c.Answer(403, "<html>Forbidden</html>");
  }));
  LogCapture log;
  Game(server.url());
  Social::AuthenticateLocalUser(nullptr);
  Social::ReportScore(0, kBoard, nullptr);
  ASSERT_TRUE(Until([&] { return server.To("/v1/leaderboards/").size() >= 3; }));
  EXPECT_EQ(offDisk, 0);
  EXPECT_FALSE(log.Any("it is dropped"));
  const std::vector<hostile::Request> sent = server.To("/v1/leaderboards/");
  const std::string id = ReportId(sent[0].body);
  ASSERT_FALSE(id.empty());
  for (const hostile::Request& r : sent) EXPECT_EQ(ReportId(r.body), id);  // the same report, again
  EXPECT_NE(Outbox().find("report " + id), std::string::npos);
  EXPECT_LT(Exit(), 2.0);
  EXPECT_NE(Outbox().find("report " + id), std::string::npos);  // kept for the next run
}

TEST_F(HostileService, A429WithRetryAfterKeepsTheReportAndNoAttemptComesBeforeIt) {
  std::atomic<int> offDisk{0};
  const std::string outbox = dir_ / "outbox.ini";
  std::atomic<int> seen{0};
  hostile::Server server(hostile::SignsInThen([&](const hostile::Request& r, hostile::Connection& c) {
    if (ReadFile(outbox).find(ReportId(r.body)) == std::string::npos) ++offDisk;
    if (seen++ == 0)
      c.Answer(429, R"({"error":"rate_limited"})", "Retry-After: 2\r\n");
    else
      c.Answer(200, R"({"best":0})");
  }));
  OnlineGamesClient& games = Game(server.url());
  Social::AuthenticateLocalUser(nullptr);
  Social::ReportScore(0, kBoard, nullptr);
  ASSERT_TRUE(Until([&] { return server.To("/v1/leaderboards/").size() == 1; }));
  const std::string id = ReportId(server.To("/v1/leaderboards/")[0].body);
  // While the service says to wait, the report stays in the outbox, memory and file.
  EXPECT_FALSE(Until([&] { return server.To("/v1/leaderboards/").size() > 1; }, 1.5));
  EXPECT_FALSE(games.outbox().empty());
  EXPECT_NE(Outbox().find("report " + id), std::string::npos);
  ASSERT_TRUE(Until([&] { return games.delivered() == 1; }));
  const std::vector<hostile::Request> sent = server.To("/v1/leaderboards/");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GE(sent[1].at - sent[0].at, 1.9);
  EXPECT_EQ(ReportId(sent[1].body), id);
  EXPECT_EQ(offDisk, 0);
  ASSERT_TRUE(Until([&] { return Outbox().find("report ") == std::string::npos; }));
}

// A sign-in asked for on the world thread (as every duel load does) takes the
// session's lock only for moments: a background request stuck on a server that
// never answers holds no lock the frame must wait for.
TEST_F(HostileService, ASignInAskedOnTheWorldThreadNeverWaitsForARequestInFlight) {
  hostile::Server server(hostile::NeverAnswers());
  LogCapture log;
  Game(server.url());
  Social::AuthenticateLocalUser(nullptr);
  Social::ReportScore(1, kBoard, nullptr);  // its sender keeps signing in
  auto failures = [&] {
    return std::count_if(log.lines.begin(), log.lines.end(),
                         [](const std::string& l) { return l.find("cannot sign in") != std::string::npos; });
  };
  double longestCall = 0;
  for (int round = 0; round < 2; ++round) {
    // The last sign-in ended at its deadline, so the next call starts one; and a
    // registration of the sender has just arrived: it is in flight for up to 1.5 s.
    const auto failed = failures();
    ASSERT_TRUE(Until([&] { return failures() > failed; }, 6)) << "round " << round;
    const size_t sent = server.To("/v1/players").size();
    ASSERT_TRUE(Until([&] { return server.To("/v1/players").size() > sent; }, 6)) << "round " << round;
    const auto t = Clock::now();
    Social::AuthenticateLocalUser(nullptr);
    Frame();
    Frame();
    longestCall = std::max(longestCall, Since(t));
  }
  std::printf(
      "[ figures  ] sign-in asked during a stalled request: longest call and two frames %.1f ms, "
      "longest frame %.1f ms\n",
      longestCall * 1000, longest_ * 1000);
  EXPECT_LT(longestCall, 0.1);
  EXPECT_LT(longest_, 0.1);
  EXPECT_LT(Exit(), 2.0);
}

}  // namespace
