#pragma once
// Verified scores: a report that carries the replay of its match is replayed by
// the game program itself, headless, in a child process with a wall-clock and
// memory budget (rlimits, then SIGKILL of its process group when the time is
// up). The score counts as verified only when the replay's summary gives the
// same best. The program is a server setting; nothing from a request names a
// path or a flag. Replays queue for a few workers; a full queue leaves the score
// unverified instead of stalling requests.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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

struct VerifyJob {
  std::string player, reportId, replay;
  int64_t score = 0;
};

class Verifier {
 public:
  using Done = std::function<void(const std::string& player, const std::string& reportId, bool ok)>;
  Verifier(VerifierOptions options, Done done);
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
  // False when the queue is full.
  bool Enqueue(VerifyJob job);
  void Stop();

  struct Outcome {
    bool ran = false;    // the program finished in budget with a summary
    int64_t score = -1;  // its score_best
    std::string why;     // what went wrong otherwise
  };
  // Replays one job in this thread.
  Outcome Replay(const VerifyJob& job) const;
  const std::vector<std::string>& builds() const { return options_.builds; }

 private:
  void Work();

  VerifierOptions options_;
  Done done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<VerifyJob> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Runs `argv` with the budget and returns what it wrote to stdout (at most
// `maxOutput` bytes); false with `why` on a timeout, a crash or a non-zero exit.
bool RunBounded(const std::vector<std::string>& argv, const std::string& workDir, int seconds, int memoryMb,
                size_t maxOutput, std::string& output, std::string& why);

}  // namespace server
