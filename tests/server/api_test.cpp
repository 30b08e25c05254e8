// The service's HTTP API against a real server process, on SQLite and on a real
// PostgreSQL: every endpoint, bad input, idempotent retries, rate limits and
// plausibility. Both back ends run the same cases.
#include <atomic>
#include <mutex>
#include <set>

#include "server_fixture.h"

namespace servertest {
namespace {

// Drives server processes over HTTP through cases that run once per back end, plus one plain test
// of the program's flags and exit codes. A typical case starts a process with chosen flags, opens
// a client, signs players in, posts reports built by Report and reads the board back to compare it
// with the expected table. Posting needs the token from sign-in, so players come before reports,
// and ranks depend on the reports sent so far. Later cases add a second process, signals or kills,
// and then judge the server by what it still serves and by its log.
const std::string kBoard = "CgkIlocal000EAIQAQ";
const std::string kScores = "/v1/leaderboards/" + kBoard + "/scores";
const std::string kRead = "/v1/leaderboards/" + kBoard;

// Builds a report the plausibility check accepts unless a caller wants otherwise. A negative kills
// stands for "same as the score", so Report(7, "a1") claims 7 kills in 600 s. Callers testing a
// bad score pass kills themselves: Report(-1, "x", 0) is wrong in its score alone.
json Report(int64_t score, const std::string& id, int64_t kills = -1, int64_t seconds = 600) {
  return {{"score", score}, {"report_id", id}, {"kills", kills < 0 ? score : kills}, {"match_seconds", seconds}};
}

// GetParam() gives the back end's name, taken from the list in INSTANTIATE_TEST_SUITE_P below.
class ServerApi : public BackendTest {};

TEST_P(ServerApi, PlayerSignsInNamesItselfReportsAndReadsItsRank) {
  ServerProcess& s = Start();
  auto c = s.Client();
  auto health = c->Get("/v1/health");
  ASSERT_TRUE(health && health->status == 200);
  // Shows that the process really runs on the back end under test; otherwise both parameters could
  // pass on the same database.
  EXPECT_EQ(json::parse(health->body)["db"], GetParam());

  Player ann = NewPlayer(*c, "Ann"), bo = NewPlayer(*c, "Bö ✓"), cy = NewPlayer(*c, "Cy");
  ASSERT_FALSE(ann.token.empty());
  EXPECT_EQ(ann.secret.size(), 64u);

  auto r = c->Post(kScores.c_str(), ann.Auth(), Report(7, "a1").dump(), "application/json");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "");
  EXPECT_EQ(json::parse(r->body), (json{{"best", 7}, {"rank", 1}}));
  r = c->Post(kScores.c_str(), bo.Auth(), Report(9, "b1").dump(), "application/json");
  EXPECT_EQ(json::parse(r->body), (json{{"best", 9}, {"rank", 1}}));
  r = c->Post(kScores.c_str(), cy.Auth(), Report(3, "c1").dump(), "application/json");
  // Ranks are those at the moment of the answer: Ann was first with 7 until Bö's 9, so Cy's 3
  // lands third.
  EXPECT_EQ(json::parse(r->body), (json{{"best", 3}, {"rank", 3}}));

  json board = Board(*c);
  // No score here was replayed by the service (it verifies none).
  EXPECT_EQ(board["entries"], (json::array({{{"rank", 1}, {"name", "Bö ✓"}, {"score", 9}, {"verified", false}},
                                            {{"rank", 2}, {"name", "Ann"}, {"score", 7}, {"verified", false}},
                                            {{"rank", 3}, {"name", "Cy"}, {"score", 3}, {"verified", false}}})));
  EXPECT_EQ(board["verifies_runs"], false);
  EXPECT_FALSE(board.contains("me"));  // no token, no own line
  // The limit shortens only the entries. Cy is third and so outside a one-line table, yet still
  // gets an own line and neighbours.
  json mine = Board(*c, &cy, "?limit=1");
  EXPECT_EQ(mine["entries"].size(), 1u);
  EXPECT_EQ(mine["me"], (json{{"rank", 3}, {"score", 3}, {"name", "Cy"}, {"verified", false}}));
  EXPECT_EQ(mine["neighbours"].size(), 3u);  // two above, itself
  EXPECT_EQ(mine["neighbours"][0]["name"], "Bö ✓");

  // A second sign-in with the same secret works; a wrong one does not.
  auto again = c->Post("/v1/sessions", json{{"player_id", ann.id}, {"secret", ann.secret}}.dump(), "application/json");
  EXPECT_EQ(again->status, 200);
  std::string wrong = ann.secret;
  // Changes one character and keeps the length, so the refusal is about the value and not the
  // form. The choice between 'a' and 'b' guarantees a difference whatever the secret starts with.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  auto refused = c->Post("/v1/sessions", json{{"player_id", ann.id}, {"secret", wrong}}.dump(), "application/json");
  EXPECT_EQ(refused->status, 401);
  // An unknown player gets the same status as a wrong secret, so the status does not tell which
  // ids exist.
  auto unknown = c->Post("/v1/sessions", json{{"player_id", std::string(32, 'f')}, {"secret", ann.secret}}.dump(),
                         "application/json");
  EXPECT_EQ(unknown->status, 401);

  // Nothing secret reaches the log.
  const std::string log = testsupport::ReadFile(s.err);
  EXPECT_EQ(log.find(ann.secret), std::string::npos);
  EXPECT_EQ(log.find(ann.token), std::string::npos);
  // Also proves that the log was read and holds output: on an empty string the two searches above
  // would pass without testing anything.
  EXPECT_NE(log.find("\"event\":\"listening\""), std::string::npos);
}

TEST_P(ServerApi, StoredBestOnlyRisesAndRetriedReportsCountOnce) {
  ServerProcess& s = Start();
  auto c = s.Client();
  Player p = NewPlayer(*c, "Pat");
  // The rows run in order against one player, each building on the last. After 5 the best stays 5
  // through a 3, and 8 raises it. The repeated r3 answers 8 again, while r1 with 9 instead of its
  // first 5 is a conflict. The best of 0 in that row is never compared, since a refusal carries an
  // error instead.
  struct Step {
    int64_t score;
    std::string id;
    int status;
    int64_t best;
  } steps[] = {
      {5, "r1", 200, 5}, {3, "r2", 200, 5}, {5, "r1", 200, 5},  // lower changes nothing; a retry repeats
      {8, "r3", 200, 8}, {8, "r3", 200, 8}, {9, "r1", 409, 0},  // same id, other score: refused
      {2, "r4", 200, 8},
  };
  for (const Step& st : steps) {
    auto r = c->Post(kScores.c_str(), p.Auth(), Report(st.score, st.id).dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, st.status) << st.id << " " << r->body;
    if (st.status == 200) {
      EXPECT_EQ(json::parse(r->body)["best"], st.best) << st.id;
    } else {
      EXPECT_TRUE(json::parse(r->body).contains("error"));
    }
  }
  EXPECT_EQ(Board(*c)["entries"][0]["score"], 8);
  // A single report can be looked up by its id with its player's token, even when it is not the
  // best one. AcknowledgedReportsSurviveKillNine relies on this, and on the 404 for an id never
  // sent.
  auto status = c->Get((kScores + "/r3").c_str(), p.Auth());
  EXPECT_EQ(status->status, 200);
  EXPECT_EQ(json::parse(status->body)["verification"], "none");
  EXPECT_EQ(c->Get((kScores + "/never").c_str(), p.Auth())->status, 404);
}

TEST_P(ServerApi, AReportIdUsedOnOneBoardIsRefusedOnAnother) {
  const std::string other = "other.board";
  // Both boards have to be named here, as the test posts to each. A rate of 0 leaves that limit
  // off, so no 429 can stand in for the expected 409.
  ServerProcess& s = Start({"--rate-ip", "0", "--rate-player", "0", "--board", kBoard, "--board", other});
  auto c = s.Client();
  Player p = NewPlayer(*c, "Pat");
  const std::string otherScores = "/v1/leaderboards/" + other + "/scores";
  auto first = c->Post(kScores.c_str(), p.Auth(), Report(5, "r1").dump(), "application/json");
  ASSERT_TRUE(first && first->status == 200) << (first ? first->body : "");
  // The same id and score on the other board, and the same id with another score.
  for (int64_t score : {5, 6}) {
    auto again = c->Post(otherScores.c_str(), p.Auth(), Report(score, "r1").dump(), "application/json");
    ASSERT_TRUE(again);
    // Score 5 repeats the first report exactly and 6 differs from it. Both are refused, so a
    // matching score does not turn a report for another board into a harmless retry.
    EXPECT_EQ(again->status, 409) << score << " " << again->body;
    EXPECT_EQ(json::parse(again->body)["error"], "report_id_reused");
  }
  auto board = c->Get(("/v1/leaderboards/" + other).c_str());
  EXPECT_TRUE(json::parse(board->body)["entries"].empty()) << board->body;
  // The first board keeps its report as it was.
  EXPECT_EQ(Board(*c)["entries"][0]["score"], 5);
}

TEST_P(ServerApi, OwnRankComesWithTheRanksOfItsNeighboursAboveAndBelow) {
  ServerProcess& s = Start();
  auto c = s.Client();
  // Scores 50, 40, 30 (twice: ties go by player id), 20, 10; "me" is one of the 30s.
  struct Entry {
    std::string name;
    int64_t score;
  };
  // The position in this list is also the index into players, which the choice of "me" below
  // depends on.
  const Entry entries[] = {{"A", 50}, {"B", 40}, {"C", 30}, {"D", 30}, {"E", 20}, {"F", 10}};
  std::vector<Player> players;
  for (const Entry& e : entries) {
    players.push_back(NewPlayer(*c, e.name));
    // Every player uses the id "x" and each post must succeed: report ids are told apart per
    // player.
    auto r = c->Post(kScores.c_str(), players.back().Auth(), Report(e.score, "x").dump(), "application/json");
    ASSERT_TRUE(r && r->status == 200);
  }
  json top = Board(*c, nullptr, "?limit=10")["entries"];
  // Stops the test before top[3] and the later indexing if the table is short.
  ASSERT_EQ(top.size(), 6u);
  // Whichever of C and D sorts second among the 30s is rank 4.
  const std::string fourth = top[3]["name"];
  // The order of C and D hangs on their player ids, which the test does not choose, so it asks the
  // full table who came fourth. C is at index 2 of players and D at index 3.
  const Player& me = players[fourth == "C" ? 2 : 3];
  json mine = Board(*c, &me, "?limit=1");
  EXPECT_EQ(mine["me"], (json{{"rank", 4}, {"score", 30}, {"name", fourth}, {"verified", false}}));
  json expected = json::array();
  // Rank 4 with two on each side gives ranks 2 to 6, found at indexes 1 to 5 of the full table.
  // Equal scores still get ranks of their own, 3 and 4.
  for (int rank = 2; rank <= 6; ++rank) expected.push_back(top[rank - 1]);
  EXPECT_EQ(mine["neighbours"], expected);
  EXPECT_EQ(mine["neighbours"][0]["rank"], 2);
  EXPECT_EQ(mine["neighbours"][4]["rank"], 6);
}

TEST_P(ServerApi, BadRequestsGetTheRightErrorAndStoreNothing) {
  ServerProcess& s = Start();
  auto c = s.Client();
  Player p = NewPlayer(*c, "Val");
  // A token that no sign-in handed out. TokensExpire covers one that was valid and ran out.
  const std::string expired(64, 'a');
  const std::string big(5000, 'x');
  // In most rows one thing is wrong and the rest is valid, so the status points at that fault.
  // Where two are wrong, the status shows which check comes first: broken JSON gives 400 with a
  // token but 401 without one. When adding a row, keep its other fields valid.
  struct Case {
    std::string what, method, path, body;
    bool auth;
    int status;
  } cases[] = {
      {"unknown board", "POST", "/v1/leaderboards/nope/scores", Report(1, "x").dump(), true, 404},
      {"unknown board read", "GET", "/v1/leaderboards/nope", "", false, 404},
      {"board with odd bytes", "GET", "/v1/leaderboards/%27%3B--", "", false, 404},
      {"not JSON", "POST", kScores, "{score: 1", true, 400},
      {"JSON but not an object", "POST", kScores, "[1,2]", true, 400},
      {"score as text", "POST", kScores, R"({"score":"5","report_id":"x","kills":5,"match_seconds":60})", true, 400},
      {"score as float", "POST", kScores, R"({"score":5.5,"report_id":"x","kills":5,"match_seconds":60})", true, 400},
      {"negative score", "POST", kScores, Report(-1, "x", 0).dump(), true, 400},
      {"huge score", "POST", kScores, R"({"score":18446744073709551615,"report_id":"x"})", true, 400},
      {"no report id", "POST", kScores, R"({"score":1,"kills":1,"match_seconds":60})", true, 400},
      {"report id with spaces", "POST", kScores, Report(1, "a b").dump(), true, 400},
      {"kills as text", "POST", kScores, R"({"score":1,"report_id":"x","kills":"1","match_seconds":60})", true, 400},
      {"body over the limit", "POST", kScores, "{\"score\":1,\"report_id\":\"" + big + "\"}", true, 413},
      {"no token", "POST", kScores, Report(1, "x").dump(), false, 401},
      {"name without token", "PUT", "/v1/players/me", R"({"name":"Mallory"})", false, 401},
      // A stranger's body is not parsed: the token is checked first.
      {"bad JSON without token", "POST", kScores, "{score: 1", false, 401},
      {"bad name JSON without token", "PUT", "/v1/players/me", "{name", false, 401},
      {"name of zero-width spaces", "PUT", "/v1/players/me", json{{"name", "\u200b\u200b"}}.dump(), true, 400},
      {"name with a right-to-left override", "PUT", "/v1/players/me", json{{"name", "Val\u202e"}}.dump(), true, 400},
      {"empty name", "PUT", "/v1/players/me", R"({"name":""})", true, 400},
      {"name of 25 characters", "PUT", "/v1/players/me", json{{"name", std::string(25, 'n')}}.dump(), true, 400},
      {"name with a control byte", "PUT", "/v1/players/me", json{{"name", "a\x1b[31m"}}.dump(), true, 400},
      {"name of bad UTF-8", "PUT", "/v1/players/me", "{\"name\":\"ab\xc3\"}", true, 400},
      {"name as number", "PUT", "/v1/players/me", R"({"name":5})", true, 400},
      {"name body too big", "PUT", "/v1/players/me", "{\"name\":\"" + big + "\"}", true, 413},
      {"session without secret", "POST", "/v1/sessions", R"({"player_id":"ab"})", false, 400},
      {"session of bad JSON", "POST", "/v1/sessions", "nope", false, 400},
      {"limit zero", "GET", kRead + "?limit=0", "", false, 400},
      {"limit too big", "GET", kRead + "?limit=101", "", false, 400},
      {"limit not a number", "GET", kRead + "?limit=1e3", "", false, 400},
      {"replay on a server that does not verify", "POST", kScores,
       R"({"score":1,"report_id":"x","kills":1,"match_seconds":60,"replay":"r","build":"0.1.0"})", true, 400},
      {"unknown route", "GET", "/v1/nothing", "", false, 404},
  };
  for (const Case& k : cases) {
    httplib::Headers h = k.auth ? p.Auth() : httplib::Headers{};
    httplib::Result r = k.method == "GET"   ? c->Get(k.path.c_str(), h)
                        : k.method == "PUT" ? c->Put(k.path.c_str(), h, k.body, "application/json")
                                            : c->Post(k.path.c_str(), h, k.body, "application/json");
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what << ": " << r->body;
    // With exceptions turned off, a body that is not JSON becomes a discarded value. That fails
    // the next check with the row's name instead of ending the test in a throw.
    json j = json::parse(r->body, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.contains("error")) << k.what << ": " << r->body;
  }
  // An expired or made-up token is refused everywhere a token counts.
  httplib::Headers fake = {{"Authorization", "Bearer " + expired}};
  EXPECT_EQ(c->Post(kScores.c_str(), fake, Report(1, "x").dump(), "application/json")->status, 401);
  // Reading needs no token, but a token that is sent must be good: the request is refused rather
  // than treated as anonymous.
  EXPECT_EQ(c->Get(kRead.c_str(), fake)->status, 401);
  // None of the refused posts above may have left a score behind, including those sent with a
  // valid token.
  EXPECT_TRUE(Board(*c)["entries"].empty());
  auto named = Board(*c, &p);
  EXPECT_TRUE(named["me"].is_null());
}

TEST_P(ServerApi, TokensExpire) {
  ServerProcess& s = Start({"--rate-ip", "0", "--rate-player", "0", "--token-seconds", "1"});
  auto c = s.Client();
  Player p = NewPlayer(*c);
  // 2.1 s is more than twice the one-second lifetime, so the token is past its end even if times
  // are kept in whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto r = c->Post(kScores.c_str(), p.Auth(), Report(1, "late").dump(), "application/json");
  EXPECT_EQ(r->status, 401);
  EXPECT_TRUE(Board(*c)["entries"].empty());
}

TEST_P(ServerApi, RateLimitsAnswer429WithRetryAfter) {
  {
    // The value reads as refill per second, then burst. Five requests pass at once and the other
    // three of the eight are refused. At 0.01 a second one token takes 1 / 0.01 = 100 s, which is
    // the Retry-After expected below.
    ServerProcess& s = Start({"--rate-ip", "0.01,5", "--rate-player", "0"});  // next token in 100 s
    auto c = s.Client();
    int ok = 0, limited = 0;
    std::string retry;
    for (int i = 0; i < 8; ++i) {
      auto r = c->Get("/v1/health");
      if (r->status == 200) ++ok;
      if (r->status == 429) {
        ++limited;
        retry = r->get_header_value("Retry-After");
        EXPECT_EQ(json::parse(r->body)["error"], "rate_limited");
      }
    }
    EXPECT_EQ(ok, 5);
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(retry, "100");
  }
  // Here the limit per player is tested with the one per address off, so a refusal can come only
  // from the player's own allowance.
  ServerProcess& s = Another({"--rate-ip", "0", "--rate-player", "0.1,3"});
  auto c = s.Client();
  Player a = NewPlayer(*c), b = NewPlayer(*c);  // signing in takes no write token
  int accepted = 0;
  std::string retry;
  for (int i = 0; i < 4; ++i) {
    // Scores 1 to 4 under fresh ids are all valid reports, so the fourth can fail only on the
    // limit. The burst is 3, and a token returns after 1 / 0.1 = 10 s.
    auto r = c->Post(kScores.c_str(), a.Auth(), Report(i + 1, "a" + std::to_string(i)).dump(), "application/json");
    if (r->status == 200)
      ++accepted;
    else
      retry = r->get_header_value("Retry-After");
  }
  EXPECT_EQ(accepted, 3);
  EXPECT_EQ(retry, "10");
  // Another player is not held back by the first.
  EXPECT_EQ(c->Post(kScores.c_str(), b.Auth(), Report(1, "b").dump(), "application/json")->status, 200);
}

TEST_P(ServerApi, ScoresAboveWhatTheMatchCouldReachAreRejected) {
  ServerProcess& s = Start();
  auto c = s.Client();
  Player p = NewPlayer(*c);
  // The rows pin three bounds: score at most kills, kills at most 3 plus 20 a minute, and a match
  // of at most 1800 s. For 30 s that is 3 + 30 * 20 / 60 = 13, so 13 passes and 14 does not. For
  // 1800 s it is 603. The week-long row breaks the length bound and the rate too, as 604800 s
  // would allow 201603.
  struct Case {
    std::string body;
    int status;
  } cases[] = {
      {R"({"score":0,"report_id":"z"})", 200},                                 // nothing to prove
      {R"({"score":3,"report_id":"n"})", 422},                                 // no evidence
      {R"({"score":10,"report_id":"a","kills":9,"match_seconds":600})", 422},  // more than its kills
      {R"({"score":20,"report_id":"b","kills":20,"match_seconds":10})", 422},  // kills faster than bots come
      {R"({"score":13,"report_id":"c","kills":13,"match_seconds":600})", 200},
      {R"({"score":13,"report_id":"d","kills":13,"match_seconds":30})", 200},  // 3 + 30 s at 20 a minute
      {R"({"score":14,"report_id":"e","kills":14,"match_seconds":30})", 422},
      {R"({"score":603,"report_id":"f","kills":603,"match_seconds":1800})", 200},  // the longest match, full speed
      {R"({"score":5,"report_id":"g","kills":5,"match_seconds":1801})", 422},      // longer than any match
      {R"({"score":604803,"report_id":"h","kills":604803,"match_seconds":604800})", 422},  // a week-long one
  };
  for (const Case& k : cases) {
    auto r = c->Post(kScores.c_str(), p.Auth(), k.body, "application/json");
    EXPECT_EQ(r->status, k.status) << k.body << " -> " << r->body;
  }
  // 603 is the highest score accepted, so the larger refused one was not stored.
  EXPECT_EQ(Board(*c)["entries"][0]["score"], 603);
  EXPECT_NE(testsupport::ReadFile(s.err).find("implausible_score"), std::string::npos);
}

TEST_P(ServerApi, ProcessesOnOneDatabaseAgree) {
  ServerProcess& one = Start();
  // The second process must share the first one's database. The token issued through c1 is used
  // through c2 next, which works only if sessions are kept where both processes can see them.
  ServerProcess& two = Another();
  auto c1 = one.Client(), c2 = two.Client();
  Player p = NewPlayer(*c1, "Shared");
  // Signed in on one process, the token works on the other.
  auto r = c2->Post(kScores.c_str(), p.Auth(), Report(4, "x1").dump(), "application/json");
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Board(*c1)["entries"][0]["score"], 4);
  // The same report retried on the other process counts once.
  r = c1->Post(kScores.c_str(), p.Auth(), Report(4, "x1").dump(), "application/json");
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body)["best"], 4);
  // Concurrent reports through both processes: both see the same final table.
  std::vector<Player> players;
  // With "Shared" that makes seven players, so the limit of 20 below compares whole tables.
  for (int i = 0; i < 6; ++i) players.push_back(NewPlayer(*c1, "P" + std::to_string(i)));
  std::vector<std::thread> ts;
  for (int t = 0; t < 6; ++t)
    ts.emplace_back([&, t] {
      // Odd threads go to the first process and even ones to the second, each with its own client
      // so that requests overlap instead of sharing a connection.
      auto c = (t % 2 ? one : two).Client();
      for (int k = 0; k < 10; ++k)
        c->Post(kScores.c_str(), players[t].Auth(), Report(t * 10 + k, std::string("k") + std::to_string(k)).dump(),
                "application/json");
    });
  for (auto& t : ts) t.join();
  json a = Board(*c1, nullptr, "?limit=20"), b = Board(*c2, nullptr, "?limit=20");
  EXPECT_EQ(a, b);
  // Thread t sends t * 10 to t * 10 + 9, so the last player ends on 5 * 10 + 9 = 59, the highest
  // of all.
  EXPECT_EQ(a["entries"][0]["score"], 59);
}

TEST_P(ServerApi, SigtermFinishesRequestsInFlightAndExitsCleanly) {
  ServerProcess& s = Start();
  auto c = s.Client();
  std::vector<Player> players;
  for (int i = 0; i < 8; ++i) players.push_back(NewPlayer(*c));
  std::atomic<int> acked{0}, refusedMidRequest{0};
  std::atomic<bool> go{true};
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&, t] {
      auto cl = s.Client();
      for (int k = 0; go; ++k) {
        // The id changes with every k, so each post is a new report and not a retry. The score
        // wraps at 50 to stay far below the 203 that 600 s allows.
        auto r = cl->Post(kScores.c_str(), players[t].Auth(),
                          Report(k % 50, std::string("s") + std::to_string(k)).dump(), "application/json");
        if (!r) break;  // the listener is gone: fine
        if (r->status == 200)
          ++acked;
        else
          ++refusedMidRequest;
      }
    });
  // Requests are flowing (some answered) before the signal, however slow the machine.
  for (int i = 0; i < 3000 && acked.load() < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The signal goes out while go is still true, so the threads keep posting during shutdown.
  // Clearing go first would let the load drain and leave nothing in flight to test.
  EXPECT_EQ(s.Kill(SIGTERM), 0);
  go = false;
  for (auto& t : ts) t.join();
  EXPECT_GT(acked.load(), 0);
  // Any answer other than 200 counts here, while a connection that fails without an answer does
  // not: a stopping server may stop listening, but what it answers must be a success.
  EXPECT_EQ(refusedMidRequest.load(), 0);
  const std::string log = testsupport::ReadFile(s.err);
  EXPECT_NE(log.find("\"event\":\"stopping\""), std::string::npos);
  EXPECT_NE(log.find("\"event\":\"stopped\""), std::string::npos);
}

// kill -9 at a random moment under load, again and again: every report that got
// a 200 is there after the restart.
TEST_P(ServerApi, AcknowledgedReportsSurviveKillNine) {
  // Reports below claim 100000 s, beyond the usual 1800 s. The flag allows 10080 * 60 = 604800 s,
  // and 100000 s leaves room for 33336 kills, so a growing score is not refused as implausible.
  ServerProcess& s =
      Start({"--rate-ip", "0", "--rate-player", "0", "--max-match-minutes", "10080"});  // scores far past a match
  constexpr int kThreads = 8;
  std::vector<Player> players;
  {
    auto c = s.Client();
    for (int i = 0; i < kThreads; ++i) players.push_back(NewPlayer(*c));
  }
  // Guards acked and sent, which the threads share with the waiting loop. The elements of next
  // need no lock: each thread touches only its own, and the vector never changes size.
  std::mutex m;
  std::vector<std::pair<int, int>> acked;  // (player, score), scores rise per player
  int sent = 0;
  // Lives outside the rounds on purpose. A score without an acknowledgement is not stepped over,
  // so after the restart it goes out again with the same id, and that retry is accepted whether or
  // not the first try was stored.
  std::vector<int> next(kThreads, 1);
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> go{true};
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
      ts.emplace_back([&, t] {
        auto c = s.Client();
        while (go) {
          const int score = next[t];
          auto r = c->Post(kScores.c_str(), players[t].Auth(),
                           Report(score, std::string("p") + std::to_string(score), score, 100000).dump(),
                           "application/json");
          std::lock_guard<std::mutex> lock(m);
          ++sent;
          if (r && r->status == 200) {
            // Recorded only after the 200 has arrived, so the list holds exactly what the server
            // promised to keep.
            acked.push_back({t, score});
            ++next[t];
          } else if (!r) {
            return;  // the server is gone; the report may or may not be in: it was never acknowledged
          }
        }
      });
    // Killed once this round has had some acknowledgements, at a moment that differs per round.
    size_t before;
    {
      std::lock_guard<std::mutex> lock(m);
      before = acked.size();
    }
    // Waits at most 1000 * 5 ms = 5 s for 40, 70 or 100 new acknowledgements in rounds 0, 1 and 2.
    // A slow machine goes on to the kill with fewer.
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard<std::mutex> lock(m);
        if (acked.size() >= before + 40 + 30 * round) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Sent while the threads are still posting, so that it can strike in the middle of a write.
    s.Kill(SIGKILL);
    go = false;
    // The join must come before the restart, or a thread of this round could go on posting to the
    // new process and mix the rounds.
    for (auto& t : ts) t.join();
    ASSERT_TRUE(s.Start());
  }
  auto c = s.Client();
  json board = Board(*c, nullptr, "?limit=100");
  std::map<std::string, int64_t> best;
  for (const json& e : board["entries"]) best[e["name"]] = e["score"];
  int lost = 0;
  // Looks up each report by its own id. Comparing best scores would not do, since a later, higher
  // score would hide a lost earlier one.
  for (auto [t, score] : acked) {
    auto r = c->Get((kScores + "/p" + std::to_string(score)).c_str(), players[t].Auth());
    // No answer counts as lost too, so a server that fails after its restarts cannot pass.
    if (!r || r->status != 200) ++lost;
  }
  std::printf("[ kill -9 ] %zu acknowledged of %d sent across 3 kills, %d lost\n", acked.size(), sent, lost);
  // Without enough acknowledgements, zero lost would prove little.
  EXPECT_GT(acked.size(), 50u);
  EXPECT_EQ(lost, 0);
}

TEST_P(ServerApi, ServesHttpsWithCertAndKey) {
  const std::string cert = scratch_ / "cert.pem", key = scratch_ / "key.pem";
  ASSERT_EQ(RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        cert, "-days", "1", "-subj", "/CN=127.0.0.1"},
                       scratch_ / "openssl.log"),
            0);
  ServerProcess& s = Start({"--cert", cert, "--key", key});
  httplib::SSLClient c("127.0.0.1", s.port);
  c.set_ca_cert_path(cert.c_str());
  // Nothing vouches for a certificate made a moment ago. The check is that the server speaks TLS
  // with the given pair, not whom the client trusts.
  c.enable_server_certificate_verification(false);  // self-signed for the test
  auto r = c.Get("/v1/health");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  // Plain HTTP to the TLS port gets no answer.
  auto plain = s.Client();
  // The TLS side may sit waiting for a handshake that plain HTTP never sends, so a short timeout
  // keeps the test from hanging on the read.
  plain->set_read_timeout(2);
  auto p = plain->Get("/v1/health");
  EXPECT_TRUE(!p || p->status != 200);
}

// Each value is both what GetParam() returns and the suffix of the test's name, so it must be
// unique and made of letters, digits or underscores. It must also match the "db" field of
// /v1/health, which the first test compares with it.
INSTANTIATE_TEST_SUITE_P(Backends, ServerApi, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A server binary that cannot open its database says so and exits non-zero.
TEST(ServerProgram, FlagsHelpVersionAndBadDatabase) {
  testsupport::ScratchDir dir("tallow-server");
  // All seven runs share this log and it is read after the last, so the version line of the first
  // run has to survive the others.
  const std::string bin = BinaryDir() + "/tallowmoor-server", log = dir / "log";
  EXPECT_EQ(RunProgram({bin, "--version"}, log), 0);
  EXPECT_EQ(RunProgram({bin, "--help"}, log), 0);
  // Exit code 2 marks a command line that cannot be used: a port above 65535, a certificate
  // without its key, an unknown flag. Code 1 is for a valid command line whose start fails.
  EXPECT_EQ(RunProgram({bin, "--port", "70000"}, log), 2);
  EXPECT_EQ(RunProgram({bin, "--cert", "x"}, log), 2);
  EXPECT_EQ(RunProgram({bin, "--bogus"}, log), 2);
  // Port 0 lets the system pick a free port, so a port already in use cannot be what stops the
  // start. The folder does not exist, and the server is expected to fail rather than create it.
  EXPECT_EQ(RunProgram({bin, "--port", "0", "--db", dir / "missing/folder/db.sqlite"}, log), 1);
  EXPECT_EQ(RunProgram({bin, "--port", "0", "--db", "postgresql:///nope?host=/nonexistent"}, log), 1);
  const std::string text = testsupport::ReadFile(log);
  EXPECT_NE(text.find("tallowmoor-server 0.1.0"), std::string::npos);
  EXPECT_NE(text.find("start_failed"), std::string::npos);
}

}  // namespace
}  // namespace servertest
