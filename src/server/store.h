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
};

struct ReportInput {
  std::string playerId, reportId, board;
  int64_t score = 0;
  int64_t now = 0;
  bool withReplay = false;  // waits as 'pending' for the verifier
  std::string replay;       // the replay in base64, kept until it has been checked
};

struct PendingReplay {
  std::string playerId, reportId, replay;  // replay in base64
  int64_t score = 0;
};

struct ReportOutcome {
  enum class Kind { kStored, kRepeat, kConflict } kind = Kind::kStored;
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
  virtual ReportOutcome Report(const ReportInput& report) = 0;
  // The verifier confirmed this report: the verified best rises to its score.
  virtual void MarkVerified(const std::string& playerId, const std::string& reportId, bool ok) = 0;
  virtual std::string ReportState(const std::string& playerId, const std::string& reportId) = 0;
  // Reports still waiting for the verifier (after a restart), oldest first.
  virtual std::vector<PendingReplay> PendingReplays(int limit) = 0;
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
