// Load benchmark of tallowmoor-server over loopback: sign-ins, score reports and
// leaderboard reads from many keep-alive connections, each phase for a fixed
// time. Prints one line per phase: requests, failures, requests per second and
// the 50th and 99th percentile latency. scripts/bench-server.sh starts the
// servers (with rate limits off) and runs this against them.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Player {
  std::string id, secret, token;
};

struct PhaseResult {
  std::vector<double> latencyMs;
  int64_t failures = 0;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", board = "CgkIlocal000EAIQAQ", label = "server";
  int port = 8787, threads = 32, playersPerThread = 8;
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
    else if (a == "--players-per-thread")
      playersPerThread = std::max(1, std::atoi(v.c_str()));
    else {
      std::fprintf(stderr, "usage: %s [--port N] [--threads N] [--seconds S] [--label TEXT]\n", argv[0]);
      return 2;
    }
  }

  // Every thread registers its own players first (not timed).
  std::vector<std::vector<Player>> players(static_cast<size_t>(threads));
  {
    std::vector<std::thread> ts;
    std::atomic<int> bad{0};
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
    if (bad) {
      std::fprintf(stderr, "bench: %d registrations failed (is the server up with rate limits off?)\n", bad.load());
      return 1;
    }
  }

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
  failed += run("board read", [&](httplib::Client& c, std::vector<Player>&, uint64_t, std::mt19937&) {
    auto r = c.Get(readPath.c_str());
    return r && r->status == 200;
  });
  failed += run("board + own", [&](httplib::Client& c, std::vector<Player>& ps, uint64_t n, std::mt19937&) {
    httplib::Headers h = {{"Authorization", "Bearer " + ps[n % ps.size()].token}};
    auto r = c.Get(readPath.c_str(), h);
    return r && r->status == 200;
  });
  return failed ? 1 : 0;
}
