#pragma once
// Verified scores: a report that carries the replay of its match is replayed by
// the game program itself, headless, in a child process with a wall-clock and
// memory budget (rlimits, then SIGKILL of its process group when the time is
// up). The score counts as verified only when the replay's summary gives the
// same best. The program is a server setting; nothing from a request names a
// path or a flag. The queue is in the database (one pending verification per
// player): replayer workers, threads of the API server or processes on other
// machines (tallowmoor-server --verify-worker), lease the oldest job, replay it
// and write the verdict, retrying that write until it lands. A worker that dies
// loses its lease and another one takes the job.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/replay_header.h"

namespace server {

struct VerifierOptions {
  std::string replayer;             // the game program (absolute path, a server setting)
  std::vector<std::string> builds;  // accepted build versions; empty: the replayer's own
  size_t maxReplayBytes = 256 * 1024;
  int64_t maxFrames = 108000;  // 30 minutes of play
  int seconds = 30;
  int memoryMb = 1024;  // heap (RLIMIT_DATA); 0: none (sanitizer builds map terabytes of shadow)
  int workers = 2;
  int queue = 64;
};

class Store;
class StoreFactory;

class Verifier {
 public:
  // Workers open their own connections of `factory` (none with workers 0: the
  // Verifier then only checks replays and jobs wait for replayers elsewhere).
  Verifier(VerifierOptions options, StoreFactory* factory);
  ~Verifier();

  // What the text header of a replay says, after the cheap checks made before
  // anything is stored (error "" when the replay may be queued).
  struct Header {
    std::string error;
    std::string build;
    int64_t frames = 0;
    int64_t startBest = 0;  // the best score the recorded run started from
    common::ReplayHeader replay;
  };
  Header Check(const std::string& replay) const;
  // The replay as the replayer gets it: any recorded games_service_url is taken
  // out, so a replay never makes the server's machine call an address.
  static std::string Sanitized(const std::string& replay);
  // What makes the run this run (seed, start and every input), whatever build or
  // config lines say: the same run reported twice has the same digest.
  static std::string Digest(const std::string& replay, const common::ReplayHeader& header);
  // A job was queued: a waiting worker looks now rather than at its next poll.
  void Wake();
  void Stop();

  struct Outcome {
    bool ran = false;        // the program finished in budget with a summary
    int64_t score = -1;      // its score_best
    int64_t endWealth = -1;  // coins and upgrades at its end (-1: not in the summary)
    std::string why;         // what went wrong otherwise
  };
  // Replays one replay (raw bytes) in this thread.
  Outcome Replay(const std::string& replay) const;
  const std::vector<std::string>& builds() const { return options_.builds; }
  // Seconds a job stays leased to the worker that took it.
  int64_t LeaseSeconds() const { return options_.seconds + 10; }

 private:
  void Work();
  // Writes a verdict, again and again until it lands or the verifier stops,
  // on a fresh connection after each failure.
  void WriteVerdict(std::unique_ptr<Store>& db, const std::string& player, const std::string& report, bool ok,
                    int64_t earned);
  // Removes temp folders of replays whose process is gone (a kill -9 leaves them).
  void CleanStaleFolders() const;

  VerifierOptions options_;
  StoreFactory* factory_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  uint64_t wakes_ = 0;
  std::vector<std::thread> threads_;
};

// Runs `argv` with the budget and returns what it wrote to stdout (at most
// `maxOutput` bytes); false with `why` on a timeout, a crash or a non-zero exit.
bool RunBounded(const std::vector<std::string>& argv, const std::string& workDir, int seconds, int memoryMb,
                size_t maxOutput, std::string& output, std::string& why);

}  // namespace server
