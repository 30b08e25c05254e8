// SQLite back end: one WAL database file, one connection per server thread.
// Writes of one process are committed in groups: the first writer to arrive
// runs every write waiting at that moment in one transaction (a savepoint each,
// so one failing write does not undo the others) and answers them all after the
// one COMMIT. Writers never spin on SQLite's busy handler within a process;
// other processes on the same file wait through busy_timeout.
// synchronous=NORMAL in WAL mode keeps every committed transaction across a kill
// of the process (the log is in the OS page cache before COMMIT returns); FULL
// (--sqlite-sync full) also survives a power cut, at one fsync per write.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "server/store.h"

namespace server {
namespace {

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, name TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_player ON sessions(player_id, expires);
CREATE TABLE IF NOT EXISTS scores(
  board TEXT NOT NULL, player_id TEXT NOT NULL, score INTEGER NOT NULL, verified INTEGER,
  PRIMARY KEY(board, player_id));
CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score DESC, player_id);
CREATE INDEX IF NOT EXISTS scores_verified ON scores(board, verified DESC, player_id);
CREATE TABLE IF NOT EXISTS reports(
  player_id TEXT NOT NULL, report_id TEXT NOT NULL, board TEXT NOT NULL, score INTEGER NOT NULL,
  created INTEGER NOT NULL, verify TEXT NOT NULL, replay TEXT, PRIMARY KEY(player_id, report_id));
CREATE INDEX IF NOT EXISTS reports_verify ON reports(verify, created);
CREATE TABLE IF NOT EXISTS health(id INTEGER PRIMARY KEY, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS rate_buckets(key TEXT PRIMARY KEY, tokens REAL NOT NULL, at REAL NOT NULL, ok INTEGER);
)SQL";

// The write-ahead log is checkpointed back into the database as it grows: past
// this many pages a checkpoint that restarts the log runs (it waits for readers
// to move on), and every kTruncateSeconds the log file is cut to nothing.
// journal_size_limit cuts a restarted log file back to the limit, so its size
// on disk does not stay at its largest.
constexpr int kTruncateSeconds = 10;

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
      throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int i, const std::string& v) {
    Check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    Check(sqlite3_bind_int64(s_, i, v));
    return *this;
  }
  Stmt& Bind(int i, double v) {
    Check(sqlite3_bind_double(s_, i, v));
    return *this;
  }
  double Real(int col) const { return sqlite3_column_double(s_, col); }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const std::string msg = sqlite3_errmsg(db_);
    Reset();
    throw StoreError("sqlite step: " + msg);
  }
  void Run() {
    while (Step()) {}
    Reset();
  }
  int64_t Int(int col) const { return sqlite3_column_int64(s_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    const unsigned char* t = sqlite3_column_text(s_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s_, col)) : std::string();
  }
  void Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// Resets the statement however the scope is left.
struct Using {
  explicit Using(Stmt& s) : s(s) {}
  ~Using() { s.Reset(); }
  Stmt& s;
};

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw StoreError("sqlite: " + msg);
  }
}

// Whole seconds until a bucket holding `tokens` has one again.
int WaitFor(double tokens, double rate) {
  if (tokens >= 1) return 0;
  return std::max(1, static_cast<int>(std::ceil((1 - tokens) / rate)));
}

class SqliteStore;

class GroupCommit {
 public:
  using Write = std::function<void(SqliteStore&)>;
  void Run(SqliteStore& self, Write write);

 private:
  struct Job {
    Write write;
    std::exception_ptr error;
    bool done = false;
  };
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<Job*> waiting_;
  bool leading_ = false;
};

// Which file a path names (device and inode), to notice a database file that
// was replaced or removed under the running server.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

std::optional<FileId> IdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

struct SqliteConfig {
  std::string path;
  bool fullSync = false;
  int walPages = 4096;  // 16 MiB of 4 KiB pages
  FileId opened;        // the file the server started on
};

class SqliteStore : public Store {
 public:
  SqliteStore(const SqliteConfig& config, GroupCommit& group) : group_(group), config_(config) {
    const std::string& path = config.path;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open the SQLite database '" + path + "': " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    Exec(db_, "PRAGMA journal_mode=WAL");
    Exec(db_, config.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec(db_, "PRAGMA foreign_keys=ON");
    // Checkpoints (the only fsyncs at synchronous=NORMAL) run on the factory's
    // own thread instead of inside some request's commit.
    Exec(db_, "PRAGMA wal_autocheckpoint=0");
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(int64_t{config.walPages} * 4096);
    Exec(db_, limit.c_str());
  }

  // `truncate`: also cut the log file to nothing when no reader holds it.
  void Checkpoint(bool truncate) {
    // RESTART and TRUNCATE keep new writers out while they wait for the readers
    // of older snapshots to finish: reads take milliseconds, so a short wait
    // lets them through under steady reading (with none, a log under constant
    // reads never restarts), and a long one would stall every writer.
    sqlite3_busy_timeout(db_, 250);
    int logFrames = 0, done = 0;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    // A log that readers kept from being reset is restarted once it is large.
    if (logFrames > config_.walPages)
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART, &logFrames, &done);
    if (truncate && logFrames > 0)
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &done);
  }
  ~SqliteStore() override {
    stmts_.clear();
    sqlite3_close(db_);
  }

  void Migrate() { Exec(db_, kSchema); }

  // Runs the batch in one transaction; a failed write is rolled back to its
  // savepoint and reported to its own caller.
  void RunBatch(std::vector<std::function<void(SqliteStore&)>*>& writes, std::vector<std::exception_ptr>& errors) {
    Exec(db_, "BEGIN IMMEDIATE");
    for (size_t i = 0; i < writes.size(); ++i) {
      Exec(db_, "SAVEPOINT w");
      try {
        (*writes[i])(*this);
        Exec(db_, "RELEASE w");
      } catch (...) {
        errors[i] = std::current_exception();
        sqlite3_exec(db_, "ROLLBACK TO w; RELEASE w", nullptr, nullptr, nullptr);
      }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      const std::string msg = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw StoreError("sqlite commit: " + msg);
    }
  }

  void CreatePlayer(const std::string& id, const std::string& secretHash, const std::string& name,
                    int64_t now) override {
    group_.Run(*this, [&](SqliteStore& db) {
      db.S("INSERT INTO players(id, secret_hash, name, created) VALUES(?1, ?2, ?3, ?4)")
          .Bind(1, id)
          .Bind(2, secretHash)
          .Bind(3, name)
          .Bind(4, now)
          .Run();
    });
  }

  std::optional<std::string> SecretHash(const std::string& playerId) override {
    Stmt& s = S("SELECT secret_hash FROM players WHERE id = ?1");
    Using u(s);
    s.Bind(1, playerId);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  }

  void CreateSession(const std::string& tokenHash, const std::string& playerId, int64_t expires, int keep) override {
    group_.Run(*this, [&](SqliteStore& db) {
      db.S("DELETE FROM sessions WHERE player_id = ?1 AND expires < ?2")
          .Bind(1, playerId)
          .Bind(2, expires - 7200)
          .Run();
      db.S("INSERT INTO sessions(token_hash, player_id, expires) VALUES(?1, ?2, ?3)")
          .Bind(1, tokenHash)
          .Bind(2, playerId)
          .Bind(3, expires)
          .Run();
      db.S("DELETE FROM sessions WHERE player_id = ?1 AND token_hash <> ?2 AND token_hash NOT IN "
           "(SELECT token_hash FROM sessions WHERE player_id = ?1 AND token_hash <> ?2 "
           "ORDER BY expires DESC, rowid DESC LIMIT ?3)")
          .Bind(1, playerId)
          .Bind(2, tokenHash)
          .Bind(3, int64_t{keep} - 1)
          .Run();
    });
  }

  std::optional<std::string> SessionPlayer(const std::string& tokenHash, int64_t now) override {
    Stmt& s = S("SELECT player_id FROM sessions WHERE token_hash = ?1 AND expires > ?2");
    Using u(s);
    s.Bind(1, tokenHash).Bind(2, now);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  }

  void SetName(const std::string& playerId, const std::string& name) override {
    group_.Run(*this, [&](SqliteStore& db) {
      db.S("UPDATE players SET name = ?2 WHERE id = ?1").Bind(1, playerId).Bind(2, name).Run();
    });
  }

  ReportOutcome Report(const ReportInput& r) override {
    ReportOutcome out;
    group_.Run(*this, [&](SqliteStore& db) { out = db.ReportInBatch(r); });
    return out;
  }

  ReportOutcome ReportInBatch(const ReportInput& r) {
    ReportOutcome out;
    {
      Stmt& s = S("SELECT board, score FROM reports WHERE player_id = ?1 AND report_id = ?2");
      Using u(s);
      s.Bind(1, r.playerId).Bind(2, r.reportId);
      if (s.Step()) {
        const bool same = s.Text(0) == r.board && s.Int(1) == r.score;
        out.kind = same ? ReportOutcome::Kind::kRepeat : ReportOutcome::Kind::kConflict;
      }
    }
    if (out.kind == ReportOutcome::Kind::kStored) {
      Stmt& ins =
          S("INSERT INTO reports(player_id, report_id, board, score, created, verify, replay) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      ins.Bind(1, r.playerId)
          .Bind(2, r.reportId)
          .Bind(3, r.board)
          .Bind(4, r.score)
          .Bind(5, r.now)
          .Bind(6, std::string(r.withReplay ? "pending" : "none"));
      if (r.withReplay) ins.Bind(7, r.replay);
      ins.Run();
      Stmt& up =
          S("INSERT INTO scores(board, player_id, score) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(board, player_id) DO UPDATE SET score = MAX(score, excluded.score) RETURNING score");
      Using u(up);
      up.Bind(1, r.board).Bind(2, r.playerId).Bind(3, r.score);
      if (up.Step()) out.best = up.Int(0);
    } else if (out.kind == ReportOutcome::Kind::kRepeat) {
      out.best = BestOf(r.board, r.playerId);
    }
    return out;
  }

  void MarkVerified(const std::string& playerId, const std::string& reportId, bool ok) override {
    group_.Run(*this, [&](SqliteStore& db) { db.MarkInBatch(playerId, reportId, ok); });
  }

  void MarkInBatch(const std::string& playerId, const std::string& reportId, bool ok) {
    S("UPDATE reports SET verify = ?3, replay = NULL WHERE player_id = ?1 AND report_id = ?2 AND verify = 'pending'")
        .Bind(1, playerId)
        .Bind(2, reportId)
        .Bind(3, std::string(ok ? "verified" : "rejected"))
        .Run();
    if (ok && sqlite3_changes(db_) > 0)
      S("UPDATE scores SET verified = MAX(COALESCE(verified, -1), "
        "(SELECT score FROM reports WHERE player_id = ?1 AND report_id = ?2)) "
        "WHERE player_id = ?1 AND board = (SELECT board FROM reports WHERE player_id = ?1 AND report_id = ?2)")
          .Bind(1, playerId)
          .Bind(2, reportId)
          .Run();
  }

  std::string ReportState(const std::string& playerId, const std::string& reportId) override {
    Stmt& s = S("SELECT verify FROM reports WHERE player_id = ?1 AND report_id = ?2");
    Using u(s);
    s.Bind(1, playerId).Bind(2, reportId);
    return s.Step() ? s.Text(0) : std::string();
  }

  std::vector<PendingReplay> PendingReplays(int limit) override {
    Stmt& s =
        S("SELECT player_id, report_id, score, replay FROM reports WHERE verify = 'pending' AND replay IS NOT NULL "
          "ORDER BY created LIMIT ?1");
    Using u(s);
    s.Bind(1, static_cast<int64_t>(limit));
    std::vector<PendingReplay> out;
    while (s.Step()) out.push_back({s.Text(0), s.Text(1), s.Text(3), s.Int(2)});
    return out;
  }

  std::vector<BoardEntry> Top(const std::string& board, int limit, bool verifiedOnly) override {
    Stmt& s = verifiedOnly
                  ? S("SELECT s.player_id, p.name, s.verified FROM scores s JOIN players p ON p.id = s.player_id "
                      "WHERE s.board = ?1 AND s.verified IS NOT NULL ORDER BY s.verified DESC, s.player_id LIMIT ?2")
                  : S("SELECT s.player_id, p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
                      "WHERE s.board = ?1 ORDER BY s.score DESC, s.player_id LIMIT ?2");
    Using u(s);
    s.Bind(1, board).Bind(2, static_cast<int64_t>(limit));
    std::vector<BoardEntry> out;
    while (s.Step()) out.push_back({static_cast<int64_t>(out.size()) + 1, s.Text(0), s.Text(1), s.Int(2)});
    return out;
  }

  std::optional<BoardEntry> Own(const std::string& board, const std::string& playerId, bool verifiedOnly) override {
    BoardEntry e;
    {
      Stmt& s =
          S("SELECT s.score, s.verified, p.name FROM scores s JOIN players p ON p.id = s.player_id "
            "WHERE s.board = ?1 AND s.player_id = ?2");
      Using u(s);
      s.Bind(1, board).Bind(2, playerId);
      if (!s.Step() || (verifiedOnly && s.IsNull(1))) return std::nullopt;
      e.playerId = playerId;
      e.score = verifiedOnly ? s.Int(1) : s.Int(0);
      e.name = s.Text(2);
    }
    Stmt& c = verifiedOnly ? S("SELECT COUNT(*) FROM scores WHERE board = ?1 AND verified IS NOT NULL AND "
                               "(verified > ?2 OR (verified = ?2 AND player_id < ?3))")
                           : S("SELECT COUNT(*) FROM scores WHERE board = ?1 AND "
                               "(score > ?2 OR (score = ?2 AND player_id < ?3))");
    Using u(c);
    c.Bind(1, board).Bind(2, e.score).Bind(3, playerId);
    c.Step();
    e.rank = c.Int(0) + 1;
    return e;
  }

  std::vector<BoardEntry> Neighbours(const std::string& board, const BoardEntry& own, int around,
                                     bool verifiedOnly) override {
    std::vector<BoardEntry> above, below;
    {
      Stmt& s = verifiedOnly
                    ? S("SELECT s.player_id, p.name, s.verified FROM scores s JOIN players p ON p.id = s.player_id "
                        "WHERE s.board = ?1 AND s.verified IS NOT NULL AND (s.verified > ?2 OR (s.verified = ?2 AND "
                        "s.player_id < ?3)) ORDER BY s.verified ASC, s.player_id DESC LIMIT ?4")
                    : S("SELECT s.player_id, p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
                        "WHERE s.board = ?1 AND (s.score > ?2 OR (s.score = ?2 AND s.player_id < ?3)) "
                        "ORDER BY s.score ASC, s.player_id DESC LIMIT ?4");
      Using u(s);
      s.Bind(1, board).Bind(2, own.score).Bind(3, own.playerId).Bind(4, static_cast<int64_t>(around));
      while (s.Step())
        above.push_back({own.rank - 1 - static_cast<int64_t>(above.size()), s.Text(0), s.Text(1), s.Int(2)});
    }
    {
      Stmt& s = verifiedOnly
                    ? S("SELECT s.player_id, p.name, s.verified FROM scores s JOIN players p ON p.id = s.player_id "
                        "WHERE s.board = ?1 AND s.verified IS NOT NULL AND (s.verified < ?2 OR (s.verified = ?2 AND "
                        "s.player_id > ?3)) ORDER BY s.verified DESC, s.player_id ASC LIMIT ?4")
                    : S("SELECT s.player_id, p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
                        "WHERE s.board = ?1 AND (s.score < ?2 OR (s.score = ?2 AND s.player_id > ?3)) "
                        "ORDER BY s.score DESC, s.player_id ASC LIMIT ?4");
      Using u(s);
      s.Bind(1, board).Bind(2, own.score).Bind(3, own.playerId).Bind(4, static_cast<int64_t>(around));
      while (s.Step())
        below.push_back({own.rank + 1 + static_cast<int64_t>(below.size()), s.Text(0), s.Text(1), s.Int(2)});
    }
    std::vector<BoardEntry> out(above.rbegin(), above.rend());
    out.push_back(own);
    out.insert(out.end(), below.begin(), below.end());
    return out;
  }

  void Ping() override {
    Stmt& s = S("SELECT 1");
    Using u(s);
    s.Step();
  }

  void ProbeWrite(int64_t now) override {
    // A file moved or copied over ours: this connection would go on writing to
    // the old one, which nobody will ever read again.
    const std::optional<FileId> current = IdOf(config_.path);
    if (!current || !(*current == config_.opened))
      throw StoreError("the database file '" + config_.path + "' was replaced or removed while the server ran");
    group_.Run(*this, [&](SqliteStore& db) {
      db.S("INSERT INTO health(id, at) VALUES(1, ?1) ON CONFLICT(id) DO UPDATE SET at = excluded.at")
          .Bind(1, now)
          .Run();
    });
    Stmt& s = S("SELECT at FROM health WHERE id = 1");
    Using u(s);
    if (!s.Step() || s.Int(0) != now) throw StoreError("sqlite: the health row did not read back");
  }

  int TakeToken(const std::string& key, double rate, double burst, bool take) override {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (!take) {
      Stmt& s = S("SELECT min(?2, tokens + max(0, ?3 - at) * ?4) FROM rate_buckets WHERE key = ?1");
      Using u(s);
      s.Bind(1, key).Bind(2, burst).Bind(3, now).Bind(4, rate);
      return s.Step() ? WaitFor(s.Real(0), rate) : 0;
    }
    double left = 0;
    bool ok = false;
    group_.Run(*this, [&](SqliteStore& db) {
      Stmt& s = db.S(
          "INSERT INTO rate_buckets AS b(key, tokens, at, ok) VALUES(?1, ?2 - 1, ?3, 1) "
          "ON CONFLICT(key) DO UPDATE SET "
          "ok = min(?2, b.tokens + max(0, ?3 - b.at) * ?4) >= 1, "
          "tokens = min(?2, b.tokens + max(0, ?3 - b.at) * ?4) - (min(?2, b.tokens + max(0, ?3 - b.at) * ?4) >= 1), "
          "at = max(b.at, ?3) RETURNING tokens, ok");
      Using u(s);
      s.Bind(1, key).Bind(2, burst).Bind(3, now).Bind(4, rate);
      if (!s.Step()) throw StoreError("sqlite: the rate bucket did not come back");
      left = s.Real(0);
      ok = s.Int(1) != 0;
      s.Reset();
      if (++takes_ % 1024 == 0)
        db.S("DELETE FROM rate_buckets WHERE tokens + (?1 - at) * ?2 >= ?3")
            .Bind(1, now)
            .Bind(2, rate)
            .Bind(3, burst)
            .Run();
    });
    return ok ? 0 : WaitFor(left, rate);
  }

 private:
  int64_t BestOf(const std::string& board, const std::string& playerId) {
    Stmt& s = S("SELECT score FROM scores WHERE board = ?1 AND player_id = ?2");
    Using u(s);
    s.Bind(1, board).Bind(2, playerId);
    return s.Step() ? s.Int(0) : 0;
  }

  friend class GroupCommit;
  // Statements are prepared once per connection and kept.
  Stmt& S(const char* sql) {
    auto it = stmts_.find(sql);
    if (it == stmts_.end()) it = stmts_.emplace(sql, std::make_unique<Stmt>(db_, sql)).first;
    return *it->second;
  }

  sqlite3* db_ = nullptr;
  GroupCommit& group_;
  const SqliteConfig& config_;
  uint64_t takes_ = 0;
  std::map<const char*, std::unique_ptr<Stmt>> stmts_;
};

void GroupCommit::Run(SqliteStore& self, Write write) {
  Job job;
  job.write = std::move(write);
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.push_back(&job);
  while (!job.done) {
    if (leading_) {
      done_.wait(lock);
      continue;
    }
    // Lead: take everything waiting now, including this job.
    leading_ = true;
    std::vector<Job*> batch;
    batch.swap(waiting_);
    lock.unlock();
    std::vector<std::function<void(SqliteStore&)>*> writes;
    for (Job* j : batch) writes.push_back(&j->write);
    std::vector<std::exception_ptr> errors(batch.size());
    try {
      self.RunBatch(writes, errors);
    } catch (...) {
      std::fill(errors.begin(), errors.end(), std::current_exception());
    }
    lock.lock();
    for (size_t i = 0; i < batch.size(); ++i) {
      batch[i]->error = errors[i];
      batch[i]->done = true;
    }
    leading_ = false;
    done_.notify_all();
  }
  if (job.error) std::rethrow_exception(job.error);
}

class SqliteFactory : public StoreFactory {
 public:
  SqliteFactory(std::string path, bool fullSync, int walMb) {
    config_.path = std::move(path);
    config_.fullSync = fullSync;
    config_.walPages = std::max(1, walMb) * 256;
    SqliteStore first(config_, group_);
    first.Migrate();
    if (std::optional<FileId> id = IdOf(config_.path)) config_.opened = *id;
    checkpointer_ = std::thread([this] {
      SqliteStore own(config_, group_);
      auto lastTruncate = std::chrono::steady_clock::now();
      std::unique_lock<std::mutex> lock(stopMutex_);
      while (!stop_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        const bool truncate = now - lastTruncate >= std::chrono::seconds(kTruncateSeconds);
        if (truncate) lastTruncate = now;
        own.Checkpoint(truncate);
        lock.lock();
      }
      lock.unlock();
      own.Checkpoint(true);
    });
  }
  ~SqliteFactory() override {
    {
      std::lock_guard<std::mutex> lock(stopMutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    checkpointer_.join();
  }
  std::unique_ptr<Store> Open() override { return std::make_unique<SqliteStore>(config_, group_); }
  const char* kind() const override { return "sqlite"; }

 private:
  SqliteConfig config_;
  GroupCommit group_;
  std::mutex stopMutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<StoreFactory> MakeSqliteFactory(const std::string& path, bool fullSync, int walMb) {
  return std::make_unique<SqliteFactory>(path, fullSync, walMb);
}

}  // namespace server
