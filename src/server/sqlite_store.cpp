// SQLite back end: one WAL database file, one connection per server thread.
// Writers of one process take turns on a mutex, so they never spin on SQLite's
// busy handler; other processes on the same file wait through busy_timeout.
// synchronous=NORMAL in WAL mode keeps every committed transaction across a kill
// of the process (the log is in the OS page cache before COMMIT returns); FULL
// (--sqlite-sync full) also survives a power cut, at one fsync per write.
#include <sqlite3.h>

#include <map>
#include <mutex>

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
  created INTEGER NOT NULL, verify TEXT NOT NULL, PRIMARY KEY(player_id, report_id));
)SQL";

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
    while (Step()) {
    }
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

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& path, bool fullSync, std::mutex& writeLock) : writeLock_(writeLock) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open the SQLite database '" + path + "': " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    Exec(db_, "PRAGMA journal_mode=WAL");
    Exec(db_, fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec(db_, "PRAGMA foreign_keys=ON");
  }
  ~SqliteStore() override {
    stmts_.clear();
    sqlite3_close(db_);
  }

  void Migrate() {
    std::lock_guard<std::mutex> lock(writeLock_);
    Exec(db_, kSchema);
  }

  void CreatePlayer(const std::string& id, const std::string& secretHash, const std::string& name,
                    int64_t now) override {
    std::lock_guard<std::mutex> lock(writeLock_);
    Stmt& s = S("INSERT INTO players(id, secret_hash, name, created) VALUES(?1, ?2, ?3, ?4)");
    s.Bind(1, id).Bind(2, secretHash).Bind(3, name).Bind(4, now).Run();
  }

  std::optional<std::string> SecretHash(const std::string& playerId) override {
    Stmt& s = S("SELECT secret_hash FROM players WHERE id = ?1");
    Using u(s);
    s.Bind(1, playerId);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  }

  void CreateSession(const std::string& tokenHash, const std::string& playerId, int64_t expires) override {
    std::lock_guard<std::mutex> lock(writeLock_);
    Transaction tx(*this);
    S("DELETE FROM sessions WHERE player_id = ?1 AND expires < ?2").Bind(1, playerId).Bind(2, expires - 7200).Run();
    S("INSERT INTO sessions(token_hash, player_id, expires) VALUES(?1, ?2, ?3)")
        .Bind(1, tokenHash).Bind(2, playerId).Bind(3, expires).Run();
    tx.Commit();
  }

  std::optional<std::string> SessionPlayer(const std::string& tokenHash, int64_t now) override {
    Stmt& s = S("SELECT player_id FROM sessions WHERE token_hash = ?1 AND expires > ?2");
    Using u(s);
    s.Bind(1, tokenHash).Bind(2, now);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
  }

  void SetName(const std::string& playerId, const std::string& name) override {
    std::lock_guard<std::mutex> lock(writeLock_);
    S("UPDATE players SET name = ?2 WHERE id = ?1").Bind(1, playerId).Bind(2, name).Run();
  }

  ReportOutcome Report(const ReportInput& r) override {
    std::lock_guard<std::mutex> lock(writeLock_);
    Transaction tx(*this);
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
      S("INSERT INTO reports(player_id, report_id, board, score, created, verify) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
          .Bind(1, r.playerId).Bind(2, r.reportId).Bind(3, r.board).Bind(4, r.score).Bind(5, r.now)
          .Bind(6, std::string(r.withReplay ? "pending" : "none")).Run();
      Stmt& up = S("INSERT INTO scores(board, player_id, score) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(board, player_id) DO UPDATE SET score = MAX(score, excluded.score) RETURNING score");
      Using u(up);
      up.Bind(1, r.board).Bind(2, r.playerId).Bind(3, r.score);
      if (up.Step()) out.best = up.Int(0);
    } else if (out.kind == ReportOutcome::Kind::kRepeat) {
      out.best = BestOf(r.board, r.playerId);
    }
    tx.Commit();
    return out;
  }

  void MarkVerified(const std::string& playerId, const std::string& reportId, bool ok) override {
    std::lock_guard<std::mutex> lock(writeLock_);
    Transaction tx(*this);
    S("UPDATE reports SET verify = ?3 WHERE player_id = ?1 AND report_id = ?2 AND verify = 'pending'")
        .Bind(1, playerId).Bind(2, reportId).Bind(3, std::string(ok ? "verified" : "rejected")).Run();
    if (ok && sqlite3_changes(db_) > 0)
      S("UPDATE scores SET verified = MAX(COALESCE(verified, -1), "
        "(SELECT score FROM reports WHERE player_id = ?1 AND report_id = ?2)) "
        "WHERE player_id = ?1 AND board = (SELECT board FROM reports WHERE player_id = ?1 AND report_id = ?2)")
          .Bind(1, playerId).Bind(2, reportId).Run();
    tx.Commit();
  }

  std::string ReportState(const std::string& playerId, const std::string& reportId) override {
    Stmt& s = S("SELECT verify FROM reports WHERE player_id = ?1 AND report_id = ?2");
    Using u(s);
    s.Bind(1, playerId).Bind(2, reportId);
    return s.Step() ? s.Text(0) : std::string();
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
      Stmt& s = S("SELECT s.score, s.verified, p.name FROM scores s JOIN players p ON p.id = s.player_id "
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
      while (s.Step()) above.push_back({own.rank - 1 - static_cast<int64_t>(above.size()), s.Text(0), s.Text(1), s.Int(2)});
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
      while (s.Step()) below.push_back({own.rank + 1 + static_cast<int64_t>(below.size()), s.Text(0), s.Text(1), s.Int(2)});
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

 private:
  struct Transaction {
    explicit Transaction(SqliteStore& st) : st(st) { Exec(st.db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
      if (!done) sqlite3_exec(st.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
      Exec(st.db_, "COMMIT");
      done = true;
    }
    SqliteStore& st;
    bool done = false;
  };

  int64_t BestOf(const std::string& board, const std::string& playerId) {
    Stmt& s = S("SELECT score FROM scores WHERE board = ?1 AND player_id = ?2");
    Using u(s);
    s.Bind(1, board).Bind(2, playerId);
    return s.Step() ? s.Int(0) : 0;
  }

  // Statements are prepared once per connection and kept.
  Stmt& S(const char* sql) {
    auto it = stmts_.find(sql);
    if (it == stmts_.end()) it = stmts_.emplace(sql, std::make_unique<Stmt>(db_, sql)).first;
    return *it->second;
  }

  sqlite3* db_ = nullptr;
  std::mutex& writeLock_;
  std::map<const char*, std::unique_ptr<Stmt>> stmts_;
};

class SqliteFactory : public StoreFactory {
 public:
  SqliteFactory(std::string path, bool fullSync) : path_(std::move(path)), fullSync_(fullSync) {
    SqliteStore first(path_, fullSync_, writeLock_);
    first.Migrate();
  }
  std::unique_ptr<Store> Open() override { return std::make_unique<SqliteStore>(path_, fullSync_, writeLock_); }
  const char* kind() const override { return "sqlite"; }

 private:
  std::string path_;
  bool fullSync_;
  std::mutex writeLock_;
};

}  // namespace

std::unique_ptr<StoreFactory> MakeSqliteFactory(const std::string& path, bool fullSync) {
  return std::make_unique<SqliteFactory>(path, fullSync);
}

}  // namespace server
