// tallowmoor-server: the online games service (leaderboards) for the game.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/log.h"
#include "server/service.h"
#include "server/verifier.h"

#ifndef TALLOW_VERSION
// Used when the build does not define a version; --version then prints "tallowmoor-server dev".
#define TALLOW_VERSION "dev"
#endif

namespace {

// The defaults and limits in this text are written by hand, while the real ones sit in
// ServiceOptions and in the parsing in main. Change them together.
const char* kHelp =
    "Usage: tallowmoor-server [options]\n"
    "The online leaderboard service of Tallowmoor (HTTP+JSON, /v1/...).\n\n"
    "Options:\n"
    "  --port N                 TCP port (default 8787; 0 picks a free one, see --port-file)\n"
    "  --host ADDR              address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
    "  --db PATH|URL            SQLite file (default leaderboard.sqlite) or postgresql://user@host/db\n"
    "  --board ID               a leaderboard this server keeps (repeatable; default the game's board)\n"
    "  --cert FILE --key FILE   serve HTTPS with this PEM certificate and private key\n"
    "  --threads N              request threads (default: cores, at least 8)\n"
    "  --reuse-port             let several server processes listen on one port\n"
    "  --port-file FILE         write the bound port to FILE once listening\n"
    "  --token-seconds N        session lifetime (default 3600)\n"
    "  --rate-ip R,B            requests per second and burst per address (default 100,200; 0 = off)\n"
    "  --rate-player R,B        writes per second and burst per player (default 2,20; 0 = off)\n"
    "  --rate-sign-in R,B       failed sign-ins per second and burst per address (default 0.2,10)\n"
    "  --trusted-proxy ADDR     a proxy in front (e.g. 127.0.0.1 for nginx on this machine) whose\n"
    "                           X-Forwarded-For names the client address (repeatable)\n"
    "  --kills-per-minute K     the fastest a match can score, for plausibility (default 20)\n"
    "  --max-match-minutes M    the longest match a report may claim (default 30)\n"
    "  --sqlite-sync normal|full  full also survives power loss, at one fsync per write (default normal)\n"
    "  --sqlite-wal-mb N        bound of SQLite's write-ahead log in MiB (default 16)\n"
    "  --shared-limits on|off   keep rate limits in the database, shared by every process on it\n"
    "                           (default on for PostgreSQL, off for SQLite)\n"
    "  --sessions-per-player N  sessions a player keeps; signing in again forgets the oldest (default 16)\n"
    "  --stop-seconds N         on SIGTERM, connections still open after N seconds are cut (default 5)\n"
    "  --no-access-log          log events only, not every request\n"
    "  --cors-origin ORIGIN     a web page origin allowed to call the API, e.g. http://127.0.0.1:8080\n"
    "                           (repeatable; the default is * = any origin: the API takes bearer\n"
    "                           tokens, never cookies, so no page gains anything by being allowed)\n"
    "  --replayer PATH          the game program used to replay and verify reports that carry a replay\n"
    "  --replay-build V         a build version the replayer can replay (repeatable; default its own)\n"
    "  --replay-seconds N       time budget of one replay (default 30)\n"
    "  --replay-memory-mb N     heap budget of one replay (RLIMIT_DATA, default 1024; 0 = none)\n"
    "  --replay-workers N       replays run at once (default 2; 0: only --verify-worker processes replay)\n"
    "  --verify-queue N         pending verifications before reports with a replay get 503 (default 64)\n"
    "  --verify-worker          run replayers only (no HTTP): take verification jobs from --db\n"
    "  --fixed-start-board ID   verified scores of this board only from the game's fresh start\n"
    "  --daily-grace-hours H    daily boards take reports until H hours after the day's end (default 36)\n"
    "  --daily-replay-days N    kept replays of a daily board go N days after its day (default 30; 0 = never)\n"
    "  --replay-max-frames N    longest replay accepted (default 108000, 30 minutes at 60 fps)\n"
    "  --version, --help\n\n"
    "SIGTERM or SIGINT stops accepting, finishes requests in flight and exits 0, within\n"
    "--stop-seconds and a moment: connections still open then are cut.\n";

// Parses a whole decimal number within lo..hi. The empty string is refused up front because strtol
// would turn it into 0 with `end` already at the terminator; "80x" fails because `end` stops at
// the x. Twelve characters at most keep the value far inside a 64-bit long. `out` is written even
// when the result is false, so use it only on true.
bool Number(const std::string& s, long lo, long hi, long& out) {
  if (s.empty() || s.size() > 12) return false;
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return *end == 0 && out >= lo && out <= hi;
}

// Reads "RATE,BURST" or just "RATE". Both parts must be numbers to their last character and not
// negative, so "5," fails on its empty second part. The outputs may already be changed when it
// returns false; the callers then quit with a usage error.
bool RatePair(const std::string& s, double& rate, double& burst) {
  const size_t comma = s.find(',');
  const std::string first = s.substr(0, comma), second = comma == std::string::npos ? "" : s.substr(comma + 1);
  char* end = nullptr;
  rate = std::strtod(first.c_str(), &end);
  if (first.empty() || *end || rate < 0) return false;
  if (comma == std::string::npos) {
    // Without a burst it is twice the rate, but at least one whole token: "5" gives a burst of 10,
    // and "0.2" gives 1 rather than 0.4.
    burst = std::max(1.0, rate * 2);
    return true;
  }
  burst = std::strtod(second.c_str(), &end);
  return !second.empty() && *end == 0 && burst >= 0;
}

// Returns the exit status for a bad command line, 2, so that main can report and leave in one
// statement. A failed start or run exits with 1 instead.
int Usage(const std::string& why) {
  std::fprintf(stderr, "tallowmoor-server: %s (see --help)\n", why.c_str());
  return 2;
}

}  // namespace

// Reads the options, checks the combinations that one option alone cannot show, then runs as
// either a replay worker or the HTTP service until SIGTERM or SIGINT. Nothing is opened and no
// thread starts before the whole command line has been accepted.
int main(int argc, char** argv) {
  server::ServiceOptions o;
  bool verifyWorker = false;
  bool corsListed = false;  // the first --cors-origin replaces the default of any origin
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current option and moves `i` onto it, so the loop does not read
    // it as an option of its own. It returns false when the option is the last argument. Call it
    // at most once per option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("tallowmoor-server %s\n", TALLOW_VERSION);
      return 0;
    } else if (a == "--port") {
      // `value` must run before `Number`, as it fills `v`; the short circuit also keeps a missing
      // argument from being parsed. The other numeric options follow the same pattern.
      if (!value(v) || !Number(v, 0, 65535, n)) return Usage("--port needs a number from 0 to 65535");
      o.port = static_cast<int>(n);
    } else if (a == "--host") {
      if (!value(o.host) || o.host.empty()) return Usage("--host needs an address");
    } else if (a == "--db") {
      if (!value(o.db) || o.db.empty()) return Usage("--db needs a file path or a postgresql:// URL");
    } else if (a == "--board") {
      if (!value(v) || !server::IsBoardId(v)) return Usage("--board needs 1 to 64 of A-Z a-z 0-9 _ - .");
      o.boards.push_back(v);
    } else if (a == "--cert") {
      if (!value(o.cert)) return Usage("--cert needs a file");
    } else if (a == "--key") {
      if (!value(o.key)) return Usage("--key needs a file");
    } else if (a == "--threads") {
      if (!value(v) || !Number(v, 1, 1024, n)) return Usage("--threads needs a number from 1 to 1024");
      o.threads = static_cast<int>(n);
    } else if (a == "--reuse-port") {
      o.reusePort = true;
    } else if (a == "--port-file") {
      if (!value(o.portFile)) return Usage("--port-file needs a file");
    } else if (a == "--token-seconds") {
      if (!value(v) || !Number(v, 1, 30 * 86400, n)) return Usage("--token-seconds needs 1 to 2592000");
      o.tokenSeconds = static_cast<int>(n);
    } else if (a == "--rate-ip") {
      if (!value(v) || !RatePair(v, o.ipRate, o.ipBurst)) return Usage("--rate-ip needs RATE,BURST");
    } else if (a == "--rate-sign-in") {
      if (!value(v) || !RatePair(v, o.signInFailRate, o.signInFailBurst))
        return Usage("--rate-sign-in needs RATE,BURST");
    } else if (a == "--trusted-proxy") {
      // Checks the characters only, those that IPv4 and IPv6 addresses are written with. A host
      // name such as "localhost" is refused at its first letter, since l is no hex digit.
      if (!value(v) || v.empty() || v.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos)
        return Usage("--trusted-proxy needs an IP address");
      o.trustedProxies.push_back(v);
    } else if (a == "--rate-player") {
      if (!value(v) || !RatePair(v, o.playerRate, o.playerBurst)) return Usage("--rate-player needs RATE,BURST");
    } else if (a == "--kills-per-minute") {
      if (!value(v) || !Number(v, 1, 100000, n)) return Usage("--kills-per-minute needs a number");
      o.killsPerMinute = static_cast<double>(n);
    } else if (a == "--max-match-minutes") {
      if (!value(v) || !Number(v, 1, 7 * 24 * 60, n)) return Usage("--max-match-minutes needs a number");
      // Given in minutes, kept in seconds: the default of 30 in the help text is 1800, and the
      // largest value accepted, 10080 minutes, is 604800.
      o.maxMatchSeconds = n * 60;
    } else if (a == "--sqlite-sync") {
      if (!value(v) || (v != "normal" && v != "full")) return Usage("--sqlite-sync is normal or full");
      o.sqliteFullSync = v == "full";
    } else if (a == "--sqlite-wal-mb") {
      if (!value(v) || !Number(v, 1, 1 << 20, n)) return Usage("--sqlite-wal-mb needs a number of MiB");
      o.sqliteWalMb = static_cast<int>(n);
    } else if (a == "--shared-limits") {
      if (!value(v) || (v != "on" && v != "off")) return Usage("--shared-limits is on or off");
      // Assigned only when the option is given, because the default described in the help depends
      // on which database is used.
      o.sharedLimits = v == "on";
    } else if (a == "--sessions-per-player") {
      if (!value(v) || !Number(v, 1, 10000, n)) return Usage("--sessions-per-player needs 1 to 10000");
      o.sessionsPerPlayer = static_cast<int>(n);
    } else if (a == "--stop-seconds") {
      if (!value(v) || !Number(v, 0, 3600, n)) return Usage("--stop-seconds needs 0 to 3600");
      o.stopSeconds = static_cast<int>(n);
    } else if (a == "--no-access-log") {
      o.accessLog = false;
    } else if (a == "--cors-origin") {
      // `v` is replaced by its normalized form, and an empty result marks a value that is no
      // origin. The normalized text is what gets stored, which also lets the check after the loop
      // look for "*" by plain comparison.
      if (!value(v) || (v = server::NormalizeCorsOrigin(v)).empty())
        return Usage("--cors-origin needs * or scheme://host[:port] with no path, e.g. http://127.0.0.1:8080");
      // Only the first --cors-origin empties the list. Two of them therefore leave both origins in
      // it, and none leaves the default in place.
      if (!corsListed) o.corsOrigins.clear();
      corsListed = true;
      o.corsOrigins.push_back(v);
    } else if (a == "--replayer") {
      if (!value(o.replayer) || o.replayer.empty() || o.replayer[0] != '/')
        return Usage("--replayer needs an absolute path to the game program");
    } else if (a == "--replay-build") {
      if (!value(v) || v.empty()) return Usage("--replay-build needs a version");
      o.replayBuilds.push_back(v);
    } else if (a == "--replay-seconds") {
      if (!value(v) || !Number(v, 1, 3600, n)) return Usage("--replay-seconds needs 1 to 3600");
      o.replaySeconds = static_cast<int>(n);
    } else if (a == "--replay-memory-mb") {
      if (!value(v) || !Number(v, 0, 1 << 20, n)) return Usage("--replay-memory-mb needs a number");
      o.replayMemoryMb = static_cast<int>(n);
    } else if (a == "--replay-max-frames") {
      if (!value(v) || !Number(v, 1, 100000000, n)) return Usage("--replay-max-frames needs a number");
      o.replayMaxFrames = n;
    } else if (a == "--replay-workers") {
      // 0 is allowed here and means that this process replays nothing itself; worker mode raises
      // it to 1 further down.
      if (!value(v) || !Number(v, 0, 64, n)) return Usage("--replay-workers needs 0 to 64");
      o.verifyWorkers = static_cast<int>(n);
    } else if (a == "--verify-queue") {
      if (!value(v) || !Number(v, 1, 1000000, n)) return Usage("--verify-queue needs a number");
      o.verifyQueue = static_cast<int>(n);
    } else if (a == "--verify-worker") {
      verifyWorker = true;
    } else if (a == "--daily-grace-hours") {
      if (!value(v) || !Number(v, 0, 24 * 365, n)) return Usage("--daily-grace-hours needs a number of hours");
      // Hours become seconds, the unit DailyWindow takes its grace in: 36 hours are 129600.
      o.dailyGraceSeconds = n * 3600;
    } else if (a == "--daily-replay-days") {
      if (!value(v) || !Number(v, 0, 36500, n)) return Usage("--daily-replay-days needs a number of days");
      o.dailyReplayDays = static_cast<int>(n);
    } else if (a == "--fixed-start-board") {
      if (!value(v) || !server::IsBoardId(v)) return Usage("--fixed-start-board needs a board id");
      o.fixedStartBoards.push_back(v);
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }
  // True when exactly one of the two is set. Both empty means plain HTTP, both set means HTTPS.
  if (o.cert.empty() != o.key.empty()) return Usage("--cert and --key go together");
  if (verifyWorker && o.replayer.empty()) return Usage("--verify-worker needs --replayer");
  // Done after the loop so that the order of the options does not matter: "*" is refused next to
  // another origin whether it came first or last.
  if (o.corsOrigins.size() > 1 && std::find(o.corsOrigins.begin(), o.corsOrigins.end(), "*") != o.corsOrigins.end())
    return Usage("--cors-origin * already allows every origin; give * alone or a list of origins");

  // Signals wait for a thread of their own, so the stop happens outside any handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Must come before any thread is created, because new threads inherit this mask. A thread with
  // SIGTERM unblocked could receive it and end the whole process by the default action, and
  // sigwait needs the signals blocked to collect them reliably.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A peer that closes its end early then shows up as a failed write (EPIPE) instead of a signal
  // that kills the process.
  signal(SIGPIPE, SIG_IGN);

  if (verifyWorker) {
    // Replayers only: they take verification jobs from the database that API
    // servers (any number, on any machine) fill.
    try {
      // Declared before the verifier, which is given a bare pointer to it: locals are destroyed in
      // reverse order, so the factory outlives its user.
      std::unique_ptr<server::StoreFactory> factory = server::MakeStoreFactory(o.db, o.sqliteFullSync);
      server::VerifierOptions v;
      v.replayer = o.replayer;
      v.builds = o.replayBuilds;
      v.maxReplayBytes = o.maxReplayBytes;
      v.maxFrames = o.replayMaxFrames;
      v.seconds = o.replaySeconds;
      v.memoryMb = o.replayMemoryMb;
      // A worker process without workers would have nothing to do, so --replay-workers 0 still
      // runs one here.
      v.workers = std::max(1, o.verifyWorkers);
      server::Verifier verifier(v, factory.get());
      server::LogEvent("info", {{"event", "verify_worker_started"}, {"db", factory->kind()}, {"workers", v.workers}});
      int sig = 0;
      // Parks the main thread until a stop signal arrives; the verifier is then stopped explicitly
      // before it and the factory are destroyed.
      sigwait(&stopSignals, &sig);
      verifier.Stop();
    } catch (const std::exception& e) {
      server::LogEvent("error", {{"event", "start_failed"}, {"error", e.what()}});
      return 1;
    }
    server::LogEvent("info", {{"event", "stopped"}});
    return 0;
  }

  std::unique_ptr<server::Service> service;
  try {
    // Built before the waiter thread exists. A throw from here can simply return 1, whereas
    // leaving main with a joinable std::thread would call std::terminate.
    service = std::make_unique<server::Service>(o);
  } catch (const std::exception& e) {
    server::LogEvent("error", {{"event", "start_failed"}, {"error", e.what()}});
    return 1;
  }
  // Set once Run has returned. It is atomic because the waiter reads it right after sigwait
  // without the mutex; the write still happens under runMutex for the sake of the condition
  // variable.
  std::atomic<bool> exiting{false};
  std::mutex runMutex;
  std::condition_variable runEnded;
  // Turns a stop signal into an orderly stop. It asks the service to stop, waits up to stopSeconds
  // for Run to return, and cuts the remaining connections if it has not. It uses `service` and the
  // locals above by reference, so it has to be joined before any of them goes away.
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    if (exiting) return;  // our own wake-up once Run has returned
    server::LogEvent("info", {{"event", "stopping"}, {"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
    service->Stop();
    // Requests in flight get stopSeconds; a client that trickles or sits idle on
    // a kept-alive connection would otherwise hold the stop for ever.
    std::unique_lock<std::mutex> lock(runMutex);
    // wait_for returns the predicate's value, so false means that the time ran out with Run still
    // busy. With --stop-seconds 0 that happens at once unless Run has already returned. The mutex
    // is held again during the cut, so main cannot set `exiting` until the cut is done.
    if (!runEnded.wait_for(lock, std::chrono::seconds(o.stopSeconds), [&] { return exiting.load(); }))
      server::LogEvent("warn", {{"event", "stop_deadline"}, {"connections_cut", service->CutConnections()}});
  });
  // Blocks until the service stops, either through the waiter's Stop or on its own, for instance
  // when it fails. Both ways go through the same shutdown below.
  const bool ok = service->Run();
  {
    // Changing the flag under the mutex closes the gap between the waiter's check of the predicate
    // and its going to sleep; a notify falling into that gap would be lost, and the waiter would
    // sit out the full stopSeconds.
    std::lock_guard<std::mutex> lock(runMutex);
    exiting = true;
  }
  runEnded.notify_all();
  // Wakes the waiter when Run ended without a signal and it still sits in sigwait; without this
  // the join would hang. If it is already past sigwait, the signal stays blocked in that thread
  // and changes nothing.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  // Only after the join, since the waiter may call Stop or CutConnections until then. Destroying
  // the service here also puts the "stopped" line after its teardown.
  service.reset();
  server::LogEvent("info", {{"event", "stopped"}});
  return ok ? 0 : 1;
}
