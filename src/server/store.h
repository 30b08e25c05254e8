#pragma once
// The service's database: players, sessions, best scores per board and player,
// and every accepted report (for idempotent retries and verification). Two
// back ends share this interface and these semantics: SQLite for one machine,
// PostgreSQL for several processes or machines. A Store is one connection and is
// used by one thread at a time; StoreFactory opens one per server thread.
// Every statement is prepared with bound parameters; nothing from a request is
// ever spliced into SQL text.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BoardEntry {
  int64_t rank = 0;
  std::string playerId;
  std::string name;
  int64_t score = 0;
  std::string replayId;   // the kept replay of this very score; "" when there is none
  bool verified = false;  // the service replayed the run of this very score
};

// A replay to verify with its report: the service checked its header and its
// start before storing anything.
struct VerifyInput {
  std::string digest;       // what makes the run this run (see the service); accepted once
  std::string replay;       // the replay in base64, kept until it has been checked
  int64_t startWealth = 0;  // coins and upgrades the run started from
};

struct ReportInput {
  std::string playerId, reportId, board;
  int64_t score = 0;
  int64_t now = 0;
  std::optional<VerifyInput> verify;  // set: waits as 'pending' for a replayer
};

// A verification waiting in the database, leased to one replayer at a time.
struct VerifyJobRow {
  std::string playerId, reportId, replay;  // replay in base64
  int64_t score = 0, startWealth = 0;
};

struct ReportOutcome {
  // kReplayReused: the replay was reported before (by anyone, as another report);
  // nothing was stored.
  enum class Kind { kStored, kRepeat, kConflict, kReplayReused } kind = Kind::kStored;
  int64_t best = 0;  // the player's stored best on the board after the report
};

class Store {
 public:
  virtual ~Store() = default;
  virtual void CreatePlayer(const std::string& id, const std::string& secretHash, const std::string& name,
                            int64_t now) = 0;
  virtual std::optional<std::string> SecretHash(const std::string& playerId) = 0;
  // Also forgets the player's sessions past the newest `keep` (the new one among
  // them), so signing in again and again cannot grow the table without end.
  virtual void CreateSession(const std::string& tokenHash, const std::string& playerId, int64_t expires, int keep) = 0;
  // The player of an unexpired session.
  virtual std::optional<std::string> SessionPlayer(const std::string& tokenHash, int64_t now) = 0;
  virtual void SetName(const std::string& playerId, const std::string& name) = 0;
  // Stores a report once per (player, report id); the best only ever rises. A
  // repeat with the same board and score is kRepeat, with different ones kConflict.
  // With a replay: the player's one pending verification becomes this one (the
  // one it replaces is 'superseded').
  virtual ReportOutcome Report(const ReportInput& report) = 0;
  // A replayer's verdict: the verified best rises to the report's score, and the
  // player's earned wealth by `earned`; the job is done. A verified run above the
  // kept replay of its board and player replaces it, under `replayId` (random,
  // new for every kept replay, so a replay id always names the same bytes).
  // False when the report was no longer pending (superseded, or judged by
  // another replayer).
  virtual bool Verdict(const std::string& playerId, const std::string& reportId, bool ok, int64_t earned,
                       const std::string& replayId) = 0;
  // The kept replay (base64, as it was reported) of a replay id.
  virtual std::optional<std::string> KeptReplay(const std::string& replayId) = 0;
  // Forgets the kept replays of the daily boards of days before `firstKeptBoard`
  // (a "daily-YYYY-MM-DD"); their scores stay. How many went.
  virtual int64_t PruneDailyReplays(const std::string& firstKeptBoard) = 0;
  virtual std::string ReportState(const std::string& playerId, const std::string& reportId) = 0;
  // Wealth (coins and upgrades) this player has earned in verified runs.
  virtual int64_t Earned(const std::string& playerId) = 0;
  // Pending verifications of other players than this one.
  virtual int64_t QueuedForOthers(const std::string& playerId) = 0;
  // The oldest pending verification nobody holds, leased until now + lease.
  virtual std::optional<VerifyJobRow> ClaimJob(int64_t now, int64_t leaseSeconds) = 0;
  // Best first, ties in player-id order. verifiedOnly ranks verified bests alone.
  virtual std::vector<BoardEntry> Top(const std::string& board, int limit, bool verifiedOnly) = 0;
  // The player's entry (rank 0 when absent) and up to `around` entries either side.
  virtual std::optional<BoardEntry> Own(const std::string& board, const std::string& playerId, bool verifiedOnly) = 0;
  virtual std::vector<BoardEntry> Neighbours(const std::string& board, const BoardEntry& own, int around,
                                             bool verifiedOnly) = 0;
  virtual void Ping() = 0;
  // Readiness: writes the health row and reads it back through this connection;
  // throws StoreError when the database cannot take a write (a full disk, a
  // damaged or replaced file, a database that is gone).
  virtual void ProbeWrite(int64_t now) = 0;
  // A token bucket kept in the database, so every process on it shares one
  // budget per key: takes a token (take) or only looks, and answers 0 when one
  // is there, else the whole seconds until one is (>= 1). The database's clock
  // counts, so processes on several machines agree. Full buckets are forgotten
  // now and then.
  virtual int TakeToken(const std::string& key, double rate, double burst, bool take) = 0;
};

class StoreFactory {
 public:
  virtual ~StoreFactory() = default;
  virtual std::unique_ptr<Store> Open() = 0;
  virtual const char* kind() const = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is a
// SQLite file path. Creates the tables when missing; throws StoreError.
// sqliteWalMb bounds SQLite's write-ahead log (a checkpoint restarts it past this
// size, and its file is cut back to it).
std::unique_ptr<StoreFactory> MakeStoreFactory(const std::string& db, bool sqliteFullSync, int sqliteWalMb = 16);

}  // namespace server
