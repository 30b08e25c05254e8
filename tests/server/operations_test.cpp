// The service run by an operator on the open internet: answers that a header
// cannot enlarge, sign-in guessing that locks nobody out, readiness that proves a
// write, sessions and logs that stay bounded, a stop that ends in time, limits
// shared by processes, a database that restarts.
#include <arpa/inet.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "server_fixture.h"

namespace servertest {
namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";
const std::string kScores = "/v1/leaderboards/" + kBoard + "/scores";
const std::string kRead = "/v1/leaderboards/" + kBoard;

json Report(int64_t score, const std::string& id) {
  return {{"score", score}, {"report_id", id}, {"kills", score}, {"match_seconds", 600}};
}

httplib::Headers From(const std::string& address, httplib::Headers h = {}) {
  h.emplace("X-Forwarded-For", address);
  return h;
}

class ServerOps : public BackendTest {};

// Failed sign-ins are counted by the address that sends them: the stranger is
// slowed, the owner signs in and reports as before. Logs carry no player id.
TEST_P(ServerOps, GuessedSecretsSlowTheGuesserNotTheOwner) {
  ServerProcess& s =
      Start({"--rate-ip", "0", "--rate-player", "2,20", "--rate-sign-in", "0.01,5", "--trusted-proxy", "127.0.0.1"});
  auto c = s.Client();
  Player owner = NewPlayer(*c);
  const std::string wrong = json{{"player_id", owner.id}, {"secret", std::string(64, 'f')}}.dump();
  std::vector<int> statuses;
  for (int i = 0; i < 30; ++i) {
    auto r = c->Post("/v1/sessions", From("203.0.113.9"), wrong, "application/json");
    ASSERT_TRUE(r);
    statuses.push_back(r->status);
    if (r->status == 429) {
      EXPECT_EQ(r->get_header_value("Retry-After"), "100");
    }
  }
  EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 5), std::vector<int>(5, 401));
  EXPECT_EQ(std::vector<int>(statuses.begin() + 5, statuses.end()), std::vector<int>(25, 429));
  // The owner, from its own address: signs in and reports, again and again.
  const std::string right = json{{"player_id", owner.id}, {"secret", owner.secret}}.dump();
  for (int i = 0; i < 3; ++i) {
    auto r = c->Post("/v1/sessions", From("198.51.100.7"), right, "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    owner.token = json::parse(r->body)["token"];
    auto rep = c->Post(kScores.c_str(), From("198.51.100.7", owner.Auth()),
                       Report(i + 1, "r" + std::to_string(i)).dump(), "application/json");
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->status, 200) << rep->body;
  }
  // A refused report is logged, with a reference to the player but not its id.
  auto implausible = c->Post(kScores.c_str(), owner.Auth(),
                             json{{"score", 50}, {"report_id", "big"}, {"kills", 50}, {"match_seconds", 1}}.dump(),
                             "application/json");
  EXPECT_EQ(implausible->status, 422);
  const std::string log = testsupport::ReadFile(s.err);
  EXPECT_NE(log.find("\"ip\":\"203.0.113.9\""), std::string::npos);
  EXPECT_NE(log.find("implausible_score"), std::string::npos);
  EXPECT_EQ(log.find(owner.id), std::string::npos) << "a player id in the log";
}

// Readiness proves a write; liveness only that the process answers.
TEST_P(ServerOps, ReadinessFailsWhenTheDatabaseCannotTakeAWrite) {
  ServerProcess& s = Start();
  auto c = s.Client();
  auto ready = c->Get("/v1/ready");
  ASSERT_TRUE(ready);
  ASSERT_EQ(ready->status, 200) << ready->body;
  EXPECT_EQ(json::parse(ready->body)["status"], "ready");
  if (GetParam() == "sqlite") {
    // A copy moved over the file: the server's connections still write to the old one.
    const std::string copy = scratch_ / "copy.sqlite";
    fs::copy_file(db_, copy);
    fs::rename(copy, db_);
  } else {
    // The database turns read-only, and its connections are dropped.
    const std::string name = db_.substr(db_.find(":///") + 4, db_.find('?') - db_.find(":///") - 4);
    Postgres& pg = Postgres::Get();
    ASSERT_EQ(pg.Exec(name, "ALTER DATABASE " + name + " SET default_transaction_read_only = on"), "");
    ASSERT_EQ(pg.Exec("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name +
                                      "' AND pid <> pg_backend_pid()"),
              "");
  }
  auto after = c->Get("/v1/ready");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 503) << after->body;
  EXPECT_EQ(json::parse(after->body)["error"], "not_ready");
  EXPECT_EQ(c->Get("/v1/health")->status, 200);
  EXPECT_NE(testsupport::ReadFile(s.err).find("not_ready"), std::string::npos);
}

// Signing in again and again keeps only the newest sessions.
TEST_P(ServerOps, SessionsPerPlayerAreCapped) {
  ServerProcess& s = Start({"--rate-ip", "0", "--rate-player", "0", "--sessions-per-player", "4"});
  auto c = s.Client();
  Player p = NewPlayer(*c);
  std::vector<std::string> tokens = {p.token};
  for (int i = 0; i < 7; ++i) {
    auto r = c->Post("/v1/sessions", json{{"player_id", p.id}, {"secret", p.secret}}.dump(), "application/json");
    ASSERT_TRUE(r && r->status == 200);
    tokens.push_back(json::parse(r->body)["token"]);
  }
  // Sign-ins within one second are equally old: which of the older ones stay is
  // open, but exactly four do, the newest among them.
  std::vector<int> statuses;
  for (const std::string& t : tokens) {
    auto r = c->Get(kRead.c_str(), {{"Authorization", "Bearer " + t}});
    statuses.push_back(r ? r->status : 0);
  }
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 4);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 4);
  EXPECT_EQ(statuses.back(), 200);
}

// Two processes on one database share one budget per address and per player.
TEST_P(ServerOps, RateLimitsAreSharedByProcessesOnOneDatabase) {
  const std::vector<std::string> flags = {"--rate-ip", "0.01,6", "--rate-player", "0.01,4", "--shared-limits", "on"};
  ServerProcess& a = Start(flags);
  ServerProcess& b = Another(flags);
  auto ca = a.Client(), cb = b.Client();
  int ok = 0;
  for (int i = 0; i < 10; ++i) ok += (i % 2 ? cb : ca)->Get("/v1/health")->status == 200;
  EXPECT_EQ(ok, 6);  // not 6 in each

  ServerProcess& x = Another({"--rate-ip", "0", "--rate-player", "0.01,4", "--shared-limits", "on"});
  ServerProcess& y = Another({"--rate-ip", "0", "--rate-player", "0.01,4", "--shared-limits", "on"});
  auto cx = x.Client(), cy = y.Client();
  Player p = NewPlayer(*cx);
  std::vector<int> statuses;
  for (int i = 0; i < 8; ++i)
    statuses.push_back(
        (i % 2 ? cy : cx)
            ->Post(kScores.c_str(), p.Auth(), Report(i + 1, "s" + std::to_string(i)).dump(), "application/json")
            ->status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 429, 429, 429, 429}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerOps, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// After PostgreSQL restarts, no request fails on a connection that went stale.
TEST(PostgresRestart, postgresqlIdleConnectionsAnswerOnAFreshOne) {
  Postgres& pg = Postgres::Get();
  ASSERT_TRUE(pg.ok()) << pg.why();
  testsupport::ScratchDir dir("tallow-server");
  ServerProcess s(pg.NewDatabase(), dir.path(), {"--rate-ip", "0", "--threads", "4"});
  ASSERT_TRUE(s.Start());
  // Every request thread opens its connection.
  {
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
      ts.emplace_back([&] {
        auto c = s.Client();
        for (int i = 0; i < 20; ++i) EXPECT_EQ(c->Get(kRead.c_str())->status, 200);
      });
    for (auto& t : ts) t.join();
  }
  ASSERT_TRUE(pg.Restart());
  std::vector<int> statuses;
  for (int i = 0; i < 24; ++i) {
    auto c = s.Client();
    auto r = c->Get(kRead.c_str());
    statuses.push_back(r ? r->status : 0);
  }
  EXPECT_EQ(statuses, std::vector<int>(24, 200));
}

// Byte ranges are refused, and no header makes an answer larger than itself.
TEST(ServerFront, NoRequestHeaderEnlargesAnAnswer) {
  testsupport::ScratchDir dir("tallow-server");
  ServerProcess s(dir / "board.sqlite", dir.path(), {"--rate-ip", "0"});
  ASSERT_TRUE(s.Start());
  auto c = s.Client();
  for (int i = 0; i < 30; ++i) {
    Player p = NewPlayer(*c, "Archer number " + std::to_string(i));
    ASSERT_EQ(c->Post(kScores.c_str(), p.Auth(), Report(i + 1, "r").dump(), "application/json")->status, 200);
  }
  const std::string path = kRead + "?limit=100";
  auto plain = c->Get(path.c_str());
  ASSERT_TRUE(plain && plain->status == 200);
  std::string many = "bytes=0-";
  for (int i = 0; i < 400; ++i) many += ",0-";
  struct Case {
    std::string header, value;
    int status;
  } cases[] = {
      {"Range", many, 416},
      {"Range", "bytes=0-0", 416},
      {"Range", "bytes=-5", 416},
      {"Range", "bytes=0-,0-", 416},
      {"Accept-Encoding", "gzip", 200},
      {"Accept-Encoding", "br", 200},
      {"Accept-Encoding", "deflate, gzip, br", 200},
      {"TE", "gzip", 200},
  };
  for (const Case& k : cases) {
    auto r = c->Get(path.c_str(), {{k.header, k.value}});
    ASSERT_TRUE(r) << k.header;
    EXPECT_EQ(r->status, k.status) << k.header << ": " << k.value.substr(0, 20);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "") << k.header;
    EXPECT_LE(r->body.size(), plain->body.size()) << k.header << ": " << k.value.substr(0, 20);
    if (k.status == 416) {
      EXPECT_EQ(json::parse(r->body)["error"], "ranges_refused");
    }
  }
}

// SIGTERM ends the process within --stop-seconds and a moment, however many
// clients trickle bytes or sit idle on their connections.
TEST(ServerFront, SigtermEndsInTimeWithSlowAndIdleClients) {
  testsupport::ScratchDir dir("tallow-server");
  ServerProcess s(dir / "board.sqlite", dir.path(), {"--rate-ip", "0", "--threads", "8", "--stop-seconds", "1"});
  ASSERT_TRUE(s.Start());
  std::vector<int> socks;
  for (int i = 0; i < 12; ++i) socks.push_back(ConnectLoopback(s.port));
  std::atomic<bool> go{true};
  std::atomic<int> sent{0};
  // Five send a request a byte at a time, never finishing it; the rest say nothing.
  std::thread trickle([&] {
    const std::string request = "GET " + kRead + " HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(500, 'a');
    for (size_t k = 0; go && k < request.size(); ++k) {
      for (int i = 0; i < 5; ++i) (void)!send(socks[i], &request[k], 1, MSG_NOSIGNAL);
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return sent >= 10; }));
  const auto t0 = std::chrono::steady_clock::now();
  kill(s.pid, SIGTERM);
  const int status = s.WaitExit(10);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  go = false;
  trickle.join();
  for (int fd : socks) close(fd);
  if (status == -2) s.Kill(SIGKILL);
  EXPECT_EQ(status, 0) << "still running 10 s after SIGTERM";
  EXPECT_LT(took, 4.0);  // 1 s of grace, with room for a loaded machine
  EXPECT_NE(testsupport::ReadFile(s.err).find("stop_deadline"), std::string::npos);
}

// A connection to 127.0.0.1:port from another loopback address, as a second
// client machine would be; -1 on failure.
int ConnectFrom(const char* source, int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
    return s;
  if (s >= 0) close(s);
  return -1;
}

// Behind the front an operator runs (nginx with the repository's configuration),
// a thousand connections from one hostile client that idle or trickle a byte a
// second neither stop nor slow honest players, and the trickling ones are cut
// once their header's deadline passes, however steadily they send.
TEST(ServerFront, HonestPlayersAreAnsweredWhileAThousandConnectionsIdleOrTrickle) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_GE(files.rlim_cur, 2048u) << "too few open files allowed for this test";
  testsupport::ScratchDir dir("tallow-server");
  ServerProcess s(dir / "board.sqlite", dir.path(),
                  {"--rate-ip", "0", "--rate-player", "0", "--threads", "32", "--trusted-proxy", "127.0.0.1"});
  ASSERT_TRUE(s.Start());
  NginxFront front(dir.path());
  ASSERT_TRUE(front.Start(s.port));

  std::vector<int> idle, trickling;
  for (int i = 0; i < 1000; ++i) (i % 2 ? idle : trickling).push_back(ConnectFrom("127.0.0.2", front.port));
  ASSERT_EQ(std::count(idle.begin(), idle.end(), -1) + std::count(trickling.begin(), trickling.end(), -1), 0);
  std::atomic<bool> go{true};
  std::vector<char> cut(trickling.size(), 0);
  std::thread trickle([&] {
    const std::string request = "GET " + kRead + " HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 'a');
    for (size_t k = 0; go && k < request.size(); ++k) {
      for (size_t i = 0; i < trickling.size(); ++i)
        if (!cut[i] && send(trickling[i], &request[k], 1, MSG_NOSIGNAL) < 0) cut[i] = 1;
      for (int w = 0; go && w < 20; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  // Honest players sign up, report and read the board meanwhile, through the front.
  std::atomic<int> answered{0}, refused{0};
  std::atomic<long> slowestMs{0};
  std::vector<std::thread> honest;
  for (int t = 0; t < 4; ++t)
    honest.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", front.port);
      c.set_read_timeout(10);
      Player p = NewPlayer(c, "Honest " + std::to_string(t));
      c.Post(kScores.c_str(), p.Auth(), Report(t + 1, "h").dump(), "application/json");
      for (int i = 0; i < 50; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = c.Get(kRead.c_str(), p.Auth());
        const long ms =
            static_cast<long>(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        for (long seen = slowestMs; ms > seen && !slowestMs.compare_exchange_weak(seen, ms);) {}
        (r && r->status == 200 ? answered : refused)++;
      }
    });
  for (auto& t : honest) t.join();
  EXPECT_EQ(answered.load(), 200);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_LT(slowestMs.load(), 2000) << "an honest read waited on the hostile connections";

  // The header deadline (5 s in the configuration) cuts the tricklers.
  const auto allCut = [&] {
    for (size_t i = 0; i < trickling.size(); ++i) {
      if (cut[i]) continue;
      char b;
      const ssize_t n = recv(trickling[i], &b, 1, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) continue;
      if (n > 0) continue;  // an answer (a 408) came: cut too
      return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitUntil(allCut, 20)) << "trickling connections outlived the header deadline";
  go = false;
  trickle.join();
  for (int fd : idle) close(fd);
  for (int fd : trickling) close(fd);
}

// The write-ahead log does not stay at its largest: once readers let go, it is
// cut back within the bound.
TEST(ServerFront, SqliteLogShrinksBackToItsBound) {
  testsupport::ScratchDir dir("tallow-server");
  const std::string db = dir / "board.sqlite", wal = db + "-wal";
  ServerProcess s(db, dir.path(), {"--rate-ip", "0", "--rate-player", "0", "--sqlite-wal-mb", "1"});
  ASSERT_TRUE(s.Start());
  auto c = s.Client();
  Player p = NewPlayer(*c);
  // A reader that holds its snapshot keeps every checkpoint from reaching the
  // log's end, so the log grows while it reads.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM players;", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int i = 0; i < 400; ++i)
    ASSERT_EQ(
        c->Post(kScores.c_str(), p.Auth(), Report(i % 200, "w" + std::to_string(i)).dump(), "application/json")->status,
        200);
  const auto size = [&] {
    std::error_code ec;
    const auto n = fs::file_size(wal, ec);
    return ec ? 0 : n;
  };
  EXPECT_GT(size(), 2u << 20) << "the held reader should have let the log grow";
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_TRUE(WaitUntil([&] { return size() <= (1u << 20); }, 30)) << "the log is still " << size() << " bytes";
  // Nothing was lost on the way.
  auto board = c->Get(kRead.c_str(), p.Auth());
  EXPECT_EQ(json::parse(board->body)["me"]["score"], 199);
}

// A --board that is not a board id stops the server before it starts.
TEST(ServerProgram, BadBoardIdRefusesToStart) {
  testsupport::ScratchDir dir("tallow-server");
  const std::string bin = BinaryDir() + "/tallowmoor-server", log = dir / "log";
  // A database that cannot open: a server that did start would exit 1, not 2.
  const std::string db = dir / "missing/folder/db.sqlite";
  for (const std::string& board : {std::string(""), std::string("a b"), std::string(65, 'b'), std::string("x;drop"),
                                   std::string("bad/board"), std::string("caf\xc3\xa9")}) {
    EXPECT_EQ(RunProgram({bin, "--port", "0", "--db", db, "--board", board}, log), 2) << board;
  }
  EXPECT_EQ(RunProgram({bin, "--port", "0", "--db", db, "--board", "Good.board-1_x"}, log), 1);
  EXPECT_NE(testsupport::ReadFile(log).find("--board needs"), std::string::npos);
}

// A port file that cannot be written is an error, never a file a reader could
// take for the port (the write is checked at every step).
TEST(ServerProgram, UnwritablePortFileStopsTheServer) {
  testsupport::ScratchDir dir("tallow-server");
  const std::string log = dir / "log";
  const pid_t pid = SpawnProgram({BinaryDir() + "/tallowmoor-server", "--port", "0", "--db", dir / "db.sqlite",
                                  "--port-file", dir / "no/such/folder/port"},
                                 log, log);
  ASSERT_GT(pid, 0);
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "the server went on without its port file";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(testsupport::ReadFile(log).find("port_file_failed"), std::string::npos);
}

}  // namespace
}  // namespace servertest
