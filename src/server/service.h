#pragma once
// The games service over HTTP+JSON: identities, sessions, display names, score
// reports and leaderboards (see the README's API table). Runs on cpp-httplib's
// thread pool; each pool thread keeps its own database connection.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/checks.h"
#include "server/rate_limit.h"
#include "server/store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class Verifier;

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0 picks a free one (logged and written to portFile)
  std::string db = "leaderboard.sqlite";
  std::vector<std::string> boards;  // empty: the game's default board only
  // Boards whose verified scores come only from the game's fresh start (see start_rule.h).
  std::vector<std::string> fixedStartBoards;
  std::string cert, key;   // both set: HTTPS
  int threads = 0;         // 0: one per core, at least 8
  bool reusePort = false;  // several processes on one port (SO_REUSEPORT)
  std::string portFile;
  bool accessLog = true;
  bool sqliteFullSync = false;
  int sqliteWalMb = 16;  // the write-ahead log's bound
  // Rate limits kept in the database, shared by every process on it: -1 decides
  // by back end (on for PostgreSQL, where several processes are the point; off
  // for SQLite, where each would be a write through one file's lock).
  int sharedLimits = -1;
  int sessionsPerPlayer = 16;  // sign-ins past this forget the player's oldest session
  int stopSeconds = 5;         // a stop cuts the connections still open after this long
  int tokenSeconds = 3600;
  double ipRate = 100, ipBurst = 200;                 // requests per second per address
  double playerRate = 2, playerBurst = 20;            // writes per second per player
  double signInFailRate = 0.2, signInFailBurst = 10;  // failed sign-ins per second per address
  // Peers whose X-Forwarded-For names the client (the proxy in front); their own
  // address would otherwise share one rate limit among every client.
  std::vector<std::string> trustedProxies;
  // Plausibility. The balance lab's fastest match scores 11.1 kills a minute (80
  // autoplayed matches, none longer than 101 s; its own cap is 30 minutes): a
  // match gets about twice that, and 30 minutes, which is also all a replay may run.
  double killsPerMinute = 20;
  int64_t maxMatchSeconds = 30 * 60;
  // Daily boards ("daily-YYYY-MM-DD") take reports until this long after the
  // day's end, and from this long before its start (clocks ahead).
  int64_t dailyGraceSeconds = 36 * 3600;
  int64_t dailySkewSeconds = 15 * 60;
  // The kept replays of a daily board go this many days after its day (the
  // board keeps its scores, without a replay to watch); 0 keeps them forever.
  // Checked at start and every hour.
  int dailyReplayDays = 30;
  int64_t killsSlack = 3;
  size_t maxBodyBytes = 4096;
  // Verified scores: the game program that replays a match, the build versions
  // it can replay, and the budget of one replay.
  std::string replayer;
  std::vector<std::string> replayBuilds;
  size_t maxReplayBytes = 256 * 1024;
  int64_t replayMaxFrames = 108000;
  int replaySeconds = 30;
  int replayMemoryMb = 1024;
  int verifyWorkers = 2;  // replayer threads in this process; 0: replayers run elsewhere (--verify-worker)
  int verifyQueue = 64;
  // Web pages allowed to call the API from another origin: {"*"} any, else exact
  // origins (see NormalizeCorsOrigin); empty: none. Any is the default because the
  // API authenticates by bearer token only, never by cookie, so a page gains
  // nothing from the browser that it could not send itself.
  std::vector<std::string> corsOrigins = {"*"};
};

class Service {
 public:
  explicit Service(ServiceOptions options);  // opens the database; throws StoreError
  ~Service();
  // Binds and serves until Stop(); false when the address cannot be bound or
  // the port file cannot be written.
  bool Run();
  // Stops accepting, lets requests in flight finish, returns from Run.
  void Stop();
  // Shuts every client connection still open (a stop that took too long:
  // clients that trickle or sit idle would hold Run forever); how many.
  int CutConnections();
  int port() const { return port_; }

  const ServiceOptions& options() const { return options_; }
  Store& Db();  // this thread's connection

 private:
  void Routes();
  void Register(const httplib::Request& req, httplib::Response& res);
  void OpenSession(const httplib::Request& req, httplib::Response& res);
  void Rename(const httplib::Request& req, httplib::Response& res);
  void ReportScore(const httplib::Request& req, httplib::Response& res);
  void ReadBoard(const httplib::Request& req, httplib::Response& res);
  void ServeReplay(const httplib::Request& req, httplib::Response& res);
  // A board this service keeps: a configured one, or the daily board of a real day.
  bool KnownBoard(const std::string& board) const;
  void ReportStatus(const httplib::Request& req, httplib::Response& res);
  void Health(const httplib::Request& req, httplib::Response& res);
  void Ready(const httplib::Request& req, httplib::Response& res);
  // A token from `local`, or from the database's shared bucket `kind:key`.
  int Limit(RateLimiter& local, const char* kind, const std::string& key, double rate, double burst, bool take = true);
  // The player of the request's bearer token, or "" after answering 401.
  std::string Authorize(const httplib::Request& req, httplib::Response& res, bool required);
  bool PlayerAllowed(const std::string& playerId, httplib::Response& res);
  std::string ClientAddress(const httplib::Request& req) const;
  void Preflight(const httplib::Request& req, httplib::Response& res);
  void AddCorsHeaders(const httplib::Request& req, httplib::Response& res) const;

  ServiceOptions options_;
  std::set<std::string> boards_, fixedStart_;
  bool corsAny_ = false;
  std::set<std::string> corsOrigins_;
  std::unique_ptr<StoreFactory> factory_;
  std::unique_ptr<httplib::Server> http_;
  RateLimiter ipLimit_, playerLimit_, signInFailures_;
  std::set<std::string> trustedProxies_;
  bool sharedLimits_ = false;
  std::unique_ptr<Verifier> verifier_;
  std::atomic<int> port_{0};
  // Pruning old daily boards' replays while Run serves.
  void PruneDailyReplays(Store& db);
  void StartPruning();
  void StopPruning();
  std::thread pruner_;
  std::mutex pruneMutex_;
  std::condition_variable pruneWake_;
  bool pruneStop_ = false;
};

}  // namespace server
