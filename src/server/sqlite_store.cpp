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
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/checks.h"
#include "server/log.h"
#include "server/statements.h"
#include "server/store.h"

namespace server {
namespace {

// The write-ahead log is checkpointed back into the database as it grows: past
// its bound (--sqlite-wal-mb) a checkpoint that restarts the log runs, and every
// kTruncateSeconds the log file is cut to nothing. journal_size_limit cuts a
// restarted log file back to the bound, so its size on disk does not stay at
// its largest.
constexpr int kTruncateSeconds = 10;

// Whole seconds until a bucket holding `tokens` has one again.
int WaitFor(double tokens, double rate) {
  if (tokens >= 1) return 0;
  return std::max(1, static_cast<int>(std::ceil((1 - tokens) / rate)));
}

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
  Stmt& Bind(int i, const Param& v) {
    return std::visit([&](const auto& x) -> Stmt& { return Bind(i, x); }, v);
  }
  // Binds ?1, ?2, ... in order.
  Stmt& BindAll(std::initializer_list<Param> params) {
    int i = 0;
    for (const Param& p : params) Bind(++i, p);
    return *this;
  }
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
  double Real(int col) const { return sqlite3_column_double(s_, col); }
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
    for (auto& st : stmts_) st.reset();
    sqlite3_close(db_);
  }

  void Migrate() { Exec(db_, Schema(Dialect::kSqlite).c_str()); }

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
    group_.Run(*this, [&](SqliteStore& db) { db.S(Sql::kCreatePlayer).BindAll({id, secretHash, name, now}).Run(); });
  }

  std::optional<std::string> SecretHash(const std::string& playerId) override {
    Stmt& s = S(Sql::kSecretHash);
    Using u(s);
    if (!s.BindAll({playerId}).Step()) return std::nullopt;
    return s.Text(0);
  }

  void CreateSession(const std::string& tokenHash, const std::string& playerId, int64_t expires, int keep) override {
    group_.Run(*this, [&](SqliteStore& db) {
      db.S(Sql::kDropSessions).BindAll({playerId, expires - 7200}).Run();
      db.S(Sql::kCreateSession).BindAll({tokenHash, playerId, expires}).Run();
      db.S(Sql::kCapSessions).BindAll({playerId, tokenHash, int64_t{keep} - 1}).Run();
    });
  }

  std::optional<std::string> SessionPlayer(const std::string& tokenHash, int64_t now) override {
    Stmt& s = S(Sql::kSessionPlayer);
    Using u(s);
    if (!s.BindAll({tokenHash, now}).Step()) return std::nullopt;
    return s.Text(0);
  }

  void SetName(const std::string& playerId, const std::string& name) override {
    group_.Run(*this, [&](SqliteStore& db) { db.S(Sql::kSetName).BindAll({playerId, name}).Run(); });
  }

  struct ReplayReused {};

  ReportOutcome Report(const ReportInput& r) override {
    ReportOutcome out;
    try {
      group_.Run(*this, [&](SqliteStore& db) { out = db.ReportInBatch(r); });
    } catch (const ReplayReused&) {
      out = {ReportOutcome::Kind::kReplayReused, 0};  // its savepoint was rolled back
    }
    return out;
  }

  ReportOutcome ReportInBatch(const ReportInput& r) {
    ReportOutcome out;
    bool inserted = false;
    {
      Stmt& ins = S(Sql::kInsertReport);
      Using u(ins);
      inserted = ins.BindAll({r.playerId, r.reportId, r.board, r.score, r.now,
                              std::string(r.verify ? "pending" : "none"), std::string()})
                     .Step();
    }
    if (!inserted) {
      Stmt& old = S(Sql::kOldReport);
      Using u(old);
      const bool same = old.BindAll({r.playerId, r.reportId}).Step() && old.Text(0) == r.board && old.Int(1) == r.score;
      out.kind = same ? ReportOutcome::Kind::kRepeat : ReportOutcome::Kind::kConflict;
      if (same) out.best = BestOf(r.board, r.playerId);
      return out;
    }
    if (r.verify) {
      {
        Stmt& claim = S(Sql::kClaimReplay);
        Using u(claim);
        if (!claim.BindAll({r.verify->digest, r.playerId, r.reportId}).Step()) throw ReplayReused{};
      }
      std::string previous;
      {
        Stmt& job = S(Sql::kJobOf);
        Using u(job);
        if (job.BindAll({r.playerId}).Step()) previous = job.Text(0);
      }
      if (!previous.empty()) S(Sql::kSupersede).BindAll({r.playerId, previous}).Run();
      S(Sql::kQueueJob)
          .BindAll({r.playerId, r.reportId, r.score, r.verify->startWealth, r.verify->replay, r.now})
          .Run();
    }
    Stmt& up = S(Sql::kRaiseBest);
    Using u(up);
    if (up.BindAll({r.board, r.playerId, r.score}).Step()) out.best = up.Int(0);
    return out;
  }

  bool Verdict(const std::string& playerId, const std::string& reportId, bool ok, int64_t earned,
               const std::string& replayId) override {
    bool changed = false;
    group_.Run(*this, [&](SqliteStore& db) {
      std::string board;
      int64_t score = 0;
      {
        Stmt& m = db.S(Sql::kMarkReport);
        Using u(m);
        changed = m.BindAll({playerId, reportId, std::string(ok ? "verified" : "rejected")}).Step();
        if (changed) board = m.Text(0), score = m.Int(1);
      }
      if (changed && ok) {
        db.S(Sql::kMarkScore).BindAll({playerId, board, score}).Run();
        if (earned > 0) db.S(Sql::kAddEarned).BindAll({playerId, earned}).Run();
        db.S(Sql::kKeepReplay).BindAll({playerId, board, reportId, replayId}).Run();
      }
      db.S(Sql::kDropJob).BindAll({playerId, reportId}).Run();
    });
    return changed;
  }

  int64_t PruneDailyReplays(const std::string& firstKeptBoard) override {
    std::vector<std::string> boards;
    {
      Stmt& s = S(Sql::kOldDailyBoards);
      Using u(s);
      s.BindAll({firstKeptBoard});
      while (s.Step())
        if (std::string b = s.Text(0); IsDailyBoard(b)) boards.push_back(b);
    }
    int64_t gone = 0;
    for (const std::string& board : boards) {
      int64_t n = 0;
      group_.Run(*this, [&](SqliteStore& db) {
        n = 0;  // a group retried runs this again
        Stmt& s = db.S(Sql::kDropBoardReplays);
        Using u(s);
        s.BindAll({board});
        while (s.Step()) ++n;
      });
      gone += n;
    }
    return gone;
  }

  std::optional<std::string> KeptReplay(const std::string& replayId) override {
    Stmt& s = S(Sql::kReplayOf);
    Using u(s);
    if (!s.BindAll({replayId}).Step()) return std::nullopt;
    return s.Text(0);
  }

  std::string ReportState(const std::string& playerId, const std::string& reportId) override {
    Stmt& s = S(Sql::kReportState);
    Using u(s);
    return s.BindAll({playerId, reportId}).Step() ? s.Text(0) : std::string();
  }

  int64_t Earned(const std::string& playerId) override {
    Stmt& s = S(Sql::kEarned);
    Using u(s);
    return s.BindAll({playerId}).Step() ? s.Int(0) : 0;
  }

  int64_t QueuedForOthers(const std::string& playerId) override {
    Stmt& s = S(Sql::kOtherJobs);
    Using u(s);
    s.BindAll({playerId}).Step();
    return s.Int(0);
  }

  std::optional<VerifyJobRow> ClaimJob(int64_t now, int64_t leaseSeconds) override {
    std::optional<VerifyJobRow> job;
    group_.Run(*this, [&](SqliteStore& db) {
      Stmt& s = db.S(Sql::kClaimJob);
      Using u(s);
      if (s.BindAll({now, leaseSeconds}).Step())
        job = VerifyJobRow{s.Text(0), s.Text(1), s.Text(4), s.Int(2), s.Int(3)};
    });
    return job;
  }

  std::vector<BoardEntry> Top(const std::string& board, int limit, bool verifiedOnly) override {
    Stmt& s = S(Board(Sql::kTop, verifiedOnly));
    Using u(s);
    s.BindAll({board, int64_t{limit}});
    std::vector<BoardEntry> out;
    while (s.Step())
      out.push_back({static_cast<int64_t>(out.size()) + 1, s.Text(0), s.Text(1), s.Int(2), s.Text(3), s.Int(4) != 0});
    return out;
  }

  std::optional<BoardEntry> Own(const std::string& board, const std::string& playerId, bool verifiedOnly) override {
    Stmt& s = S(Board(Sql::kOwn, verifiedOnly));
    Using u(s);
    if (!s.BindAll({board, playerId}).Step() || (verifiedOnly && s.IsNull(1))) return std::nullopt;
    BoardEntry e;
    e.playerId = playerId;
    e.score = verifiedOnly ? s.Int(1) : s.Int(0);
    e.name = s.Text(2);
    if (!s.IsNull(3) && s.Int(4) == e.score) e.replayId = s.Text(3);
    e.verified = !s.IsNull(1) && s.Int(1) == e.score;
    e.rank = s.Int(5) + 1;
    return e;
  }

  std::vector<BoardEntry> Neighbours(const std::string& board, const BoardEntry& own, int around,
                                     bool verifiedOnly) override {
    // Each side: the rest of the own score first, then the next scores, as many
    // as are still missing (a big tie is not walked through, nothing is sorted).
    const auto side = [&](Sql tie, Sql next, int64_t step) {
      std::vector<BoardEntry> got;
      for (Sql id : {tie, next}) {
        const int64_t missing = int64_t{around} - static_cast<int64_t>(got.size());
        if (missing <= 0) break;
        Stmt& s = S(Board(id, verifiedOnly));
        Using u(s);
        s.BindAll({board, own.score, own.playerId, missing});
        while (s.Step())
          got.push_back({own.rank + step * (1 + static_cast<int64_t>(got.size())), s.Text(0), s.Text(1), s.Int(2),
                         s.Text(3), s.Int(4) != 0});
      }
      return got;
    };
    const std::vector<BoardEntry> above = side(Sql::kAboveTie, Sql::kAboveNext, -1);
    const std::vector<BoardEntry> below = side(Sql::kBelowTie, Sql::kBelowNext, 1);
    std::vector<BoardEntry> out(above.rbegin(), above.rend());
    out.push_back(own);
    out.insert(out.end(), below.begin(), below.end());
    return out;
  }

  void Ping() override {
    Stmt& s = S(Sql::kPing);
    Using u(s);
    s.Step();
  }

  void ProbeWrite(int64_t now) override {
    // A file moved or copied over ours: this connection would go on writing to
    // the old one, which nobody will ever read again.
    const std::optional<FileId> current = IdOf(config_.path);
    if (!current || !(*current == config_.opened))
      throw StoreError("the database file '" + config_.path + "' was replaced or removed while the server ran");
    int64_t back = -1;
    group_.Run(*this, [&](SqliteStore& db) {
      Stmt& s = db.S(Sql::kProbeWrite);
      Using u(s);
      if (s.BindAll({now}).Step()) back = s.Int(0);
    });
    if (back != now) throw StoreError("sqlite: the health row did not read back");
  }

  int TakeToken(const std::string& key, double rate, double burst, bool take) override {
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (!take) {
      Stmt& s = S(Sql::kPeekToken);
      Using u(s);
      return s.BindAll({key, burst, now, rate}).Step() ? WaitFor(s.Real(0), rate) : 0;
    }
    double left = 0;
    bool ok = false;
    group_.Run(*this, [&](SqliteStore& db) {
      {
        Stmt& s = db.S(Sql::kTakeToken);
        Using u(s);
        if (!s.BindAll({key, burst, now, rate}).Step()) throw StoreError("sqlite: the rate bucket did not come back");
        left = s.Real(0);
        ok = s.Int(1) == 1;
      }
      if (++db.takes_ % 1024 == 0)
        db.S(Sql::kSweepTokens).BindAll({rate, burst, now, key.substr(0, key.find(':') + 1) + "%"}).Run();
    });
    return ok ? 0 : WaitFor(left, rate);
  }

 private:
  int64_t BestOf(const std::string& board, const std::string& playerId) {
    Stmt& s = S(Sql::kBestOf);
    Using u(s);
    return s.BindAll({board, playerId}).Step() ? s.Int(0) : 0;
  }

  friend class GroupCommit;
  // Statements are prepared once per connection and kept.
  Stmt& S(Sql id) {
    std::unique_ptr<Stmt>& s = stmts_[static_cast<size_t>(id)];
    if (!s) s = std::make_unique<Stmt>(db_, SqlText(id, Dialect::kSqlite).c_str());
    return *s;
  }

  sqlite3* db_ = nullptr;
  GroupCommit& group_;
  const SqliteConfig& config_;
  uint64_t takes_ = 0;
  std::array<std::unique_ptr<Stmt>, static_cast<size_t>(Sql::kCount)> stmts_;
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
  // SQLite's memory statistics take one global mutex on every allocation, which
  // every connection of every thread then waits on; nothing here reads them. It
  // can only be switched off before SQLite initializes (the first open).
  static std::once_flag once;
  std::call_once(once, [] {
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK)
      LogEvent("warn", {{"event", "sqlite_memstatus_on"}, {"why", "SQLite was initialized before the store"}});
  });
  return std::make_unique<SqliteFactory>(path, fullSync, walMb);
}

}  // namespace server
