#pragma once
// Score reports on their way to the online games service. Each report is written
// to outbox.ini in the data folder (atomically, like settings.ini) before it is
// sent and leaves it only when the service has taken it or refused it for good,
// so a report survives a dead network, a stopped server, a kill and a restart.
// The file also keeps the evidence of the best match played (what the service
// checks a score against). Thread-safe; file work happens in the calling thread,
// which is a client's background thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/safe_file.h"

namespace eng {

using MatchEvidence = std::map<std::string, int64_t>;  // e.g. kills, match_seconds

struct PendingReport {
  std::string id;  // unique per report: the service counts a retried one once
  std::string board;
  int64_t score = 0;
  MatchEvidence evidence;
  bool withReplay = false;  // send the best match's recording (the `replay` word in the file)
  // A report that carries a recording of its own (a daily board's: every report
  // there is a match of its own, never the player's best one). Kept in the file
  // report-ID.rep beside the outbox; the `own_replay` word in the line.
  std::string replay;
  bool operator==(const PendingReport&) const = default;
};

class ScoreOutbox {
 public:
  static constexpr const char* kFile = "outbox.ini";
  static constexpr size_t kMaxReports = 64;                     // when full, the lowest score goes
  static constexpr const char* kReplayFile = "best-match.rep";  // the best match's run, for verification
  static constexpr size_t kMaxReplayBytes = 192 * 1024;  // a longer run is not kept (the service would refuse it)
  // report-ID.rep: the recording a report carries of its own.
  static std::string OwnReplayFile(const std::string& id) { return "report-" + id + ".rep"; }

  // Reads dir/outbox.ini (an empty dir keeps everything in memory). Returns a
  // log line when the file was damaged or unreadable, else "".
  // Sweeps report-ID.rep files that no waiting report carries (and half-written
  // ones); nothing else, and nothing when the file could not be read.
  std::string Load(const std::string& dir);
  // Both write the file before returning; a failed write keeps the change in memory.
  // A report with a recording of its own writes that first; on its board (a daily
  // board) only the best such report waits: a lower or equal one waiting goes, a
  // new one below a waiting one is not added.
  FileResult Add(const PendingReport& report);
  FileResult Remove(const std::string& id);
  std::vector<PendingReport> Pending() const;
  bool empty() const;

  // Keeps the evidence of the best match so far (by its score), and the
  // recording of its run when there is one.
  FileResult NoteMatch(int64_t score, const MatchEvidence& evidence, const std::string& replay = "");
  // The evidence of the best match if it reached at least `score`.
  MatchEvidence EvidenceFor(int64_t score) const;
  // The recording of the best match when its score is exactly `score`, else "".
  std::string ReplayFor(int64_t score) const;

  // Text form: a comment, then `report ID BOARD SCORE key=value... [replay|own_replay]`
  // lines and one `best SCORE key=value...` line.
  static std::string Format(const std::vector<PendingReport>& reports, int64_t bestScore, const MatchEvidence& best);
  struct Parsed {
    std::vector<PendingReport> reports;
    int64_t bestScore = -1;
    MatchEvidence best;
    int badLines = 0;
  };
  static Parsed Parse(const std::string& text);

 private:
  FileResult SaveLocked();
  void DropLocked(std::vector<PendingReport>::iterator it);
  void SweepOrphansLocked();
  mutable std::mutex mutex_;
  std::string dir_;
  std::vector<PendingReport> reports_;
  int64_t bestScore_ = -1;
  MatchEvidence best_;
  std::string bestReplay_;
  bool writable_ = true;
};

}  // namespace eng
