// Load benchmark of tallowmoor-server over loopback: sign-ins, score reports and
// leaderboard reads from many keep-alive connections, each phase for a fixed
// time. Prints one line per phase: requests, failures, requests per second and
// the 50th and 99th percentile latency. scripts/bench-server.sh starts the
// servers (with rate limits off) and runs this against them. With --hostile N a
// last phase reads the board again while N connections from another loopback
// address (--hostile-from) sit idle or trickle a byte a second, reconnecting
// whenever the server cuts them: the honest p99 with and without them.
// With --replays DIR a verification phase follows: --flood reports of score 0
// carrying replays are sent at once, then each honest replay in DIR (N.rep with
// its summary N.json) is reported by its own player, a 503 verify_busy retried
// after --retry-ms like the game's outbox does, and every verdict awaited: how
// long the flood took, how many honest runs came back verified, and verdicts/s.
#include <arpa/inet.h>
#include "common/httplib_quiet_pipe.h"
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/base64.h"

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The credentials of one registered player. `token` stays empty until a sign-in succeeds, and
// requests that need a session send it as the bearer token.
struct Player {
  std::string id, secret, token;
};

// The tally of one thread in one phase. Each thread writes only its own, so nothing is locked, and
// the tallies are merged after the threads are joined.
struct PhaseResult {
  std::vector<double> latencyMs;
  int64_t failures = 0;
};

// Takes the element at index p * n, rounded down, without a full sort: five samples at 0.50 give
// index 2, the median. The index is capped at n - 1 so that p = 1 stays inside. `v` is left
// reordered, which does no harm to a second call on the same samples.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// A connection to host:port from the address `source`; -1 on failure.
int ConnectFrom(const std::string& source, const std::string& host, int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  // The source address is bound with port 0, so the system picks a free port, and it must be bound
  // before connect for the server to see that address. The socket does not block, so EINPROGRESS
  // is the usual answer and the descriptor returned may still be connecting.
  if (s < 0 || inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
      inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1 ||
      bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    if (s >= 0) close(s);
    return -1;
  }
  return s;
}

// Holds `count` connections open until stopped: the even ones say nothing, the
// odd ones send an endless header a byte a second. One the server closed is
// opened again at once, so the pressure never lets up.
class Hostile {
 public:
  // The thread starts in the body, once the members `Run` reads are initialised. From then on
  // `socks_` belongs to that thread until the destructor has joined it.
  Hostile(int count, std::string from, std::string host, int port)
      : from_(std::move(from)), host_(std::move(host)), port_(port), socks_(static_cast<size_t>(count), -1) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Hostile() {
    // Stop, join, then close: the thread may still replace entries of `socks_` until it has ended,
    // so the descriptors are closed only after the join.
    stop_ = true;
    thread_.join();
    for (int s : socks_)
      if (s >= 0) close(s);
  }
  long reconnects() const { return reconnects_; }

 private:
  void Run() {
    const std::string header = "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    std::vector<size_t> sent(socks_.size(), 0);
    // One pass a second over all slots: notice a closed connection, reopen it, then send one byte
    // on the odd ones. A slot holding -1 has no connection, which is how each of them starts, so
    // the first pass opens them all.
    while (!stop_) {
      for (size_t i = 0; i < socks_.size(); ++i) {
        char b;
        if (socks_[i] >= 0) {
          const ssize_t n = recv(socks_[i], &b, 1, MSG_DONTWAIT);
          // Zero bytes means the server closed the connection, and an error other than "nothing
          // yet" means it broke. Received data also ends it: the request is never completed, so an
          // answer to it is treated as the server's refusal.
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || n > 0) {
            close(socks_[i]);
            socks_[i] = -1;
          }
        }
        if (socks_[i] < 0) {
          socks_[i] = ConnectFrom(from_, host_, port_);
          sent[i] = 0;
          // Counts every attempt, including the first for each slot. An attempt that gave -1
          // leaves the slot empty and is made again on the next pass.
          ++reconnects_;
        }
        if (i % 2 && socks_[i] >= 0) {
          // Once the fixed text is out, the value of X-Slow grows by one 'a' at a time. The blank
          // line that would end the headers is never sent.
          const char c = sent[i] < header.size() ? header[sent[i]] : 'a';
          // `sent` moves on only when the byte was taken, so a refused byte is offered again on
          // the next pass. MSG_NOSIGNAL turns a write to a closed connection into an error instead
          // of a SIGPIPE, which would end the whole benchmark.
          if (send(socks_[i], &c, 1, MSG_NOSIGNAL) == 1) ++sent[i];
        }
      }
      // About a second in 20 slices of 50 ms, so the destructor does not have to wait out a full
      // second for the join.
      for (int w = 0; w < 20 && !stop_; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string from_, host_;
  int port_;
  std::vector<int> socks_;
  std::atomic<bool> stop_{false};
  std::atomic<long> reconnects_{0};
  std::thread thread_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One replay file and the numbers reported with it. `replay` holds the raw bytes, which are
// encoded as Base64 only when the report is built.
struct Run {
  std::string replay;
  int64_t score = 0, seconds = 1;
};

// Every N.rep in `dir` with its N.json summary.
std::vector<Run> LoadRuns(const std::string& dir) {
  std::vector<Run> runs;
  // With an error code the iterator does not throw for a directory it cannot open. The loop then
  // has nothing to visit and the list comes back empty, which `VerifyPhase` reports for the honest
  // runs.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() != ".rep") continue;
    std::filesystem::path sum = e.path();
    sum.replace_extension(".json");
    // With exceptions turned off, text that is not JSON gives a discarded value. That is not an
    // object, so a missing or broken summary skips its replay.
    json j = json::parse(ReadAll(sum.string()), nullptr, false);
    if (!j.is_object() || !j.contains("score_best")) continue;
    // Simulated seconds are cut to a whole number and raised to at least 1: 95.7 becomes 95, and
    // 0.4 becomes 1.
    runs.push_back({ReadAll(e.path().string()), j["score_best"].get<int64_t>(),
                    std::max<int64_t>(1, static_cast<int64_t>(j.value("sim_seconds", 1.0)))});
  }
  return runs;
}

// A new player with a session; empty token on failure.
Player NewPlayer(httplib::Client& c) {
  Player p;
  auto r = c.Post("/v1/players", "", "application/json");
  if (!r || r->status != 201) return p;
  json j = json::parse(r->body);
  p.id = j["player_id"];
  p.secret = j["secret"];
  auto s = c.Post("/v1/sessions", json{{"player_id", p.id}, {"secret", p.secret}}.dump(), "application/json");
  if (s && s->status == 200) p.token = json::parse(s->body)["token"];
  return p;
}

// The verification phase (see the top); failures, or -1 if it could not run.
int64_t VerifyPhase(const std::string& host, int port, const std::string& board, const std::string& label,
                    const std::string& honestDir, const std::string& floodDir, int retryMs) {
  const std::vector<Run> honest = LoadRuns(honestDir),
                         flood = floodDir.empty() ? std::vector<Run>{} : LoadRuns(floodDir);
  if (honest.empty()) {
    std::fprintf(stderr, "bench: no replays in %s\n", honestDir.c_str());
    return -1;
  }
  const std::string path = "/v1/leaderboards/" + board + "/scores";
  // Used for the flood and the honest runs alike. The report id is chosen by the caller because an
  // honest run repeats the same id on every retry and later asks for its verdict under it.
  auto report = [&](httplib::Client& c, const Player& p, const Run& run, const std::string& id) {
    json body = {{"score", run.score},
                 {"report_id", id},
                 {"kills", run.score},
                 {"match_seconds", run.seconds},
                 {"replay", common::EncodeBase64(run.replay)}};
    return c.Post(path.c_str(), {{"Authorization", "Bearer " + p.token}}, body.dump(), "application/json");
  };
  // Players first (not timed).
  std::vector<Player> floodPlayers(flood.size()), honestPlayers(honest.size());
  {
    httplib::Client c(host, port);
    c.set_keep_alive(true);
    for (Player& p : floodPlayers) p = NewPlayer(c);
    for (Player& p : honestPlayers) p = NewPlayer(c);
  }
  // The flood, all at once.
  // 429: the front refuses more than its limit of requests at once from one address.
  std::atomic<int> floodNone{0}, floodRefused{0}, floodOther{0};
  const auto f0 = Clock::now();
  {
    std::vector<std::thread> ts;
    // One thread and one connection per report, so that they overlap as far as possible. `i` is
    // captured by value because the loop goes on changing it while the threads run.
    for (size_t i = 0; i < flood.size(); ++i)
      ts.emplace_back([&, i] {
        httplib::Client c(host, port);
        auto r = report(c, floodPlayers[i], flood[i], "flood" + std::to_string(i));
        // Any answer but a 200 becomes a null value, which fails the object test below and leaves
        // the status to decide between refused and otherwise.
        const json j = r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
        if (j.is_object() && j.value("verification", "") == "none")
          ++floodNone;
        else if (r && r->status == 429)
          ++floodRefused;
        else
          ++floodOther;
      });
    for (auto& t : ts) t.join();
  }
  const double floodSeconds = std::chrono::duration<double>(Clock::now() - f0).count();
  // The honest runs, each retried on 503 until taken, then awaited.
  std::atomic<int> busy{0}, verified{0}, rejected{0}, lost{0};
  std::vector<double> waits(honest.size());
  const auto h0 = Clock::now();
  {
    std::vector<std::thread> ts;
    for (size_t i = 0; i < honest.size(); ++i)
      ts.emplace_back([&, i] {
        httplib::Client c(host, port);
        c.set_keep_alive(true);
        const std::string id = "honest" + std::to_string(i);
        // Taken once, before the first attempt. The ten-minute limits of both loops below and the
        // recorded wait all count from here, so time spent on retries is included.
        const auto t0 = Clock::now();
        for (;;) {
          auto r = report(c, honestPlayers[i], honest[i], id);
          if (r && r->status == 200) break;
          // Only a 503 is worth another try. No answer at all, another status or the time limit
          // counts the run as lost, and its entry in `waits` stays 0.
          if (!r || r->status != 503 || Clock::now() - t0 > std::chrono::minutes(10)) {
            ++lost;
            return;
          }
          ++busy;
          std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
        }
        const httplib::Headers auth = {{"Authorization", "Bearer " + honestPlayers[i].token}};
        // Asks every 50 ms until the verdict is final. A failed request or another state just
        // means asking again, until the time limit.
        for (;;) {
          auto r = c.Get((path + "/" + id).c_str(), auth);
          const std::string v =
              r && r->status == 200 ? json::parse(r->body, nullptr, false).value("verification", "") : "";
          if (v == "verified" || v == "rejected") {
            ++(v == "verified" ? verified : rejected);
            break;
          }
          if (Clock::now() - t0 > std::chrono::minutes(10)) {
            ++lost;
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        waits[i] = std::chrono::duration<double>(Clock::now() - t0).count();
      });
    for (auto& t : ts) t.join();
  }
  const double wall = std::chrono::duration<double>(Clock::now() - h0).count();
  std::printf(
      "%-28s %-12s %zu score-0 reports with replays in %.2f s: %d taken unverified (none), %d refused 429, "
      "%d otherwise\n",
      label.c_str(), "flood", flood.size(), floodSeconds, floodNone.load(), floodRefused.load(), floodOther.load());
  // `max_element` needs at least one entry in `waits`, which the early return for an empty honest
  // list guarantees.
  std::printf(
      "%-28s %-12s %zu honest replays: %d verified, %d rejected, %d lost, %d answers 503 retried; "
      "%.1f s, %.1f verdicts/s, slowest %.1f s\n",
      label.c_str(), "verify", honest.size(), verified.load(), rejected.load(), lost.load(), busy.load(), wall,
      static_cast<double>(verified + rejected) / wall, *std::max_element(waits.begin(), waits.end()));
  std::fflush(stdout);
  // A flood report refused with 429 and an honest one told 503 are expected under this load, so
  // neither counts as a failure. A rejected or lost honest run does.
  return rejected + lost + floodOther;
}

}  // namespace

// The order of the phases matters: registration supplies the ids and secrets, sign-in turns them
// into tokens, and the score reports and "board + own" send those tokens. Returns 2 for an unknown
// option, 1 if anything failed and 0 otherwise.
int main(int argc, char** argv) {
  std::string host = "127.0.0.1", board = "CgkIlocal000EAIQAQ", label = "server";
  std::string hostileFrom = "127.0.0.2", replays, flood;
  int port = 8787, threads = 32, playersPerThread = 8, hostile = 0, retryMs = 1000;
  double seconds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--port")
      port = std::atoi(v.c_str());
    else if (a == "--host")
      host = v;
    else if (a == "--threads")
      threads = std::max(1, std::atoi(v.c_str()));
    else if (a == "--seconds")
      seconds = std::max(0.2, std::atof(v.c_str()));
    else if (a == "--board")
      board = v;
    else if (a == "--label")
      label = v;
    else if (a == "--hostile")
      hostile = std::max(0, std::atoi(v.c_str()));
    else if (a == "--hostile-from")
      hostileFrom = v;
    else if (a == "--replays")
      replays = v;
    else if (a == "--flood")
      flood = v;
    else if (a == "--retry-ms")
      retryMs = std::max(1, std::atoi(v.c_str()));
    else if (a == "--players-per-thread")
      playersPerThread = std::max(1, std::atoi(v.c_str()));
    else {
      std::fprintf(stderr,
                   "usage: %s [--port N] [--threads N] [--seconds S] [--label TEXT] [--hostile N] "
                   "[--hostile-from ADDR] [--replays DIR [--flood DIR] [--retry-ms N]]\n",
                   argv[0]);
      return 2;
    }
  }

  // Every thread registers its own players first (not timed).
  std::vector<std::vector<Player>> players(static_cast<size_t>(threads));
  {
    std::vector<std::thread> ts;
    std::atomic<int> bad{0};
    // The outer vector already has its full size and each thread appends only to its own inner
    // one, so no lock is needed.
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&, t] {
        httplib::Client c(host, port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        for (int k = 0; k < playersPerThread; ++k) {
          auto r = c.Post("/v1/players", "", "application/json");
          if (!r || r->status != 201) {
            ++bad;
            continue;
          }
          json j = json::parse(r->body);
          players[static_cast<size_t>(t)].push_back({j["player_id"], j["secret"], ""});
        }
      });
    for (auto& t : ts) t.join();
    // Going on only when every registration worked means each thread has at least one player,
    // which the `n % ps.size()` in the phases relies on.
    if (bad) {
      std::fprintf(stderr, "bench: %d registrations failed (is the server up with rate limits off?)\n", bad.load());
      return 1;
    }
  }

  // Runs one phase: every thread opens its own client and calls `request` in a closed loop,
  // sending the next only when the last has returned. `request` returns whether it succeeded, and
  // failed requests count in the latencies and the rate too.
  auto run = [&](const char* name, auto&& request) {
    std::vector<PhaseResult> per(static_cast<size_t>(threads));
    std::atomic<bool> stop{false};
    std::vector<std::thread> ts;
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&, t] {
        httplib::Client c(host, port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        // A fixed seed per thread, 1 for thread 0 and 7920 for thread 1, so threads draw different
        // numbers but each run repeats them.
        std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 1);
        PhaseResult& out = per[static_cast<size_t>(t)];
        for (uint64_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
          const auto t0 = Clock::now();
          const bool ok = request(c, players[static_cast<size_t>(t)], n, rng);
          out.latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          if (!ok) ++out.failures;
        }
      });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : ts) t.join();
    // Measured after the join, since a thread sees `stop` only between requests and the last ones
    // finish after the nominal time. Dividing by `seconds` would overstate the rate.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    int64_t failures = 0;
    for (PhaseResult& p : per) {
      all.insert(all.end(), p.latencyMs.begin(), p.latencyMs.end());
      failures += p.failures;
    }
    const double rps = static_cast<double>(all.size()) / wall;
    const double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99);
    std::printf("%-28s %-12s %9zu req %6lld failed %10.0f req/s  p50 %6.2f ms  p99 %6.2f ms\n", label.c_str(), name,
                all.size(), static_cast<long long>(failures), rps, p50, p99);
    std::fflush(stdout);
    return failures;
  };

  int64_t failed = 0;
  // Shared by the sign-in and score phases, so at most one failure is printed between them instead
  // of one per request.
  std::atomic<bool> reported{false};
  failed += run("sign-in", [&](httplib::Client& c, std::vector<Player>& ps, uint64_t n, std::mt19937&) {
    Player& p = ps[n % ps.size()];
    json body = {{"player_id", p.id}, {"secret", p.secret}};
    auto r = c.Post("/v1/sessions", body.dump(), "application/json");
    if (!r || r->status != 200) {
      if (!reported.exchange(true))
        std::fprintf(stderr, "bench: a sign-in got %s\n", r ? r->body.c_str() : httplib::to_string(r.error()).c_str());
      return false;
    }
    // Written without a lock, as only this thread uses these players during the phase.
    p.token = json::parse(r->body)["token"];
    return true;
  });
  const std::string scorePath = "/v1/leaderboards/" + board + "/scores";
  failed += run("score report", [&](httplib::Client& c, std::vector<Player>& ps, uint64_t n, std::mt19937& rng) {
    Player& p = ps[n % ps.size()];
    const int kills = static_cast<int>(rng() % 200);
    json body = {{"score", kills},
                 {"report_id", "b" + std::to_string(n) + "x" + std::to_string(rng())},
                 {"kills", kills},
                 {"match_seconds", 1200}};
    httplib::Headers h = {{"Authorization", "Bearer " + p.token}};
    auto r = c.Post(scorePath.c_str(), h, body.dump(), "application/json");
    if (r && r->status != 200 && !reported.exchange(true))
      std::fprintf(stderr, "bench: a score report got %d: %s\n", r->status, r->body.c_str());
    if (!r && !reported.exchange(true))
      std::fprintf(stderr, "bench: a score report got no answer (%s)\n", httplib::to_string(r.error()).c_str());
    return r && r->status == 200;
  });
  const std::string readPath = "/v1/leaderboards/" + board + "?limit=10";
  // Kept under a name because the same request is measured again around the hostile phase. It
  // sends no token, unlike "board + own".
  const auto read = [&](httplib::Client& c, std::vector<Player>&, uint64_t, std::mt19937&) {
    auto r = c.Get(readPath.c_str());
    return r && r->status == 200;
  };
  failed += run("board read", read);
  failed += run("board + own", [&](httplib::Client& c, std::vector<Player>& ps, uint64_t n, std::mt19937&) {
    httplib::Headers h = {{"Authorization", "Bearer " + ps[n % ps.size()].token}};
    auto r = c.Get(readPath.c_str(), h);
    return r && r->status == 200;
  });
  if (hostile > 0) {
    // Every hostile connection takes a descriptor in this process. The soft limit is set to their
    // number plus 4096 for everything else, but no higher than the hard limit: 10000 connections
    // ask for 14096.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, static_cast<rlim_t>(hostile) + 4096);
    setrlimit(RLIMIT_NOFILE, &files);
    failed += run("board read", read);  // again, just before: the two are compared
    long reconnects = 0;
    {
      // Lives only for this block, so the hostile connections are closed again before the
      // verification phase starts.
      Hostile h(hostile, hostileFrom, host, port);
      std::this_thread::sleep_for(std::chrono::seconds(1));  // all of them connected and talking
      const std::string name = "read, " + std::to_string(hostile) + " hostile";
      failed += run(name.c_str(), read);
      reconnects = h.reconnects();
    }
    // The first opening of each connection is not a cut: 530 opened for 500 wanted means 30 were
    // cut. The floor of 0 covers a count below the number wanted.
    std::printf("%-28s hostile      %ld connections opened (the server cut %ld)\n", label.c_str(), reconnects,
                std::max(0L, reconnects - hostile));
  }
  if (!replays.empty()) {
    const int64_t v = VerifyPhase(host, port, board, label, replays, flood, retryMs);
    // The -1 for "could not run" is turned into one failure. Added as it is, it could cancel a
    // real failure and make the exit status 0.
    failed += v < 0 ? 1 : v;
  }
  return failed ? 1 : 0;
}
