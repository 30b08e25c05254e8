// PostgreSQL back end: one connection per server thread, every statement
// prepared once per connection. Writes commit before the answer goes out
// (synchronous_commit stays at the server's default, on), so any number of server
// processes share one database and agree on every answer.
#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "server/store.h"

namespace server {
namespace {

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, name TEXT NOT NULL, created BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_player ON sessions(player_id, expires);
CREATE TABLE IF NOT EXISTS scores(
  board TEXT NOT NULL, player_id TEXT NOT NULL, score BIGINT NOT NULL, verified BIGINT,
  PRIMARY KEY(board, player_id));
CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score DESC, player_id);
CREATE INDEX IF NOT EXISTS scores_verified ON scores(board, verified DESC, player_id);
CREATE TABLE IF NOT EXISTS reports(
  player_id TEXT NOT NULL, report_id TEXT NOT NULL, board TEXT NOT NULL, score BIGINT NOT NULL,
  created BIGINT NOT NULL, verify TEXT NOT NULL, replay TEXT, PRIMARY KEY(player_id, report_id));
CREATE INDEX IF NOT EXISTS reports_verify ON reports(verify, created);
CREATE TABLE IF NOT EXISTS health(id INTEGER PRIMARY KEY, at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS rate_buckets(
  key TEXT PRIMARY KEY, tokens DOUBLE PRECISION NOT NULL, at DOUBLE PRECISION NOT NULL, ok BOOLEAN);
)SQL";

int WaitFor(double tokens, double rate) {
  if (tokens >= 1) return 0;
  return std::max(1, static_cast<int>(std::ceil((1 - tokens) / rate)));
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

int64_t ToInt(const char* text) { return std::strtoll(text, nullptr, 10); }

class PgStore : public Store {
 public:
  explicit PgStore(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreError("cannot connect to PostgreSQL: " + Trim(msg));
    }
  }
  ~PgStore() override { PQfinish(conn_); }

  void Migrate() {
    // Two processes starting at once may race on CREATE ... IF NOT EXISTS; the
    // advisory lock makes them take turns.
    Simple("SELECT pg_advisory_lock(871234)");
    Result r(PQexec(conn_, kSchema));
    const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    const std::string msg = PQerrorMessage(conn_);
    Simple("SELECT pg_advisory_unlock(871234)");
    if (!ok) throw StoreError("PostgreSQL schema: " + Trim(msg));
  }

  void CreatePlayer(const std::string& id, const std::string& secretHash, const std::string& name,
                    int64_t now) override {
    Run("create_player", "INSERT INTO players(id, secret_hash, name, created) VALUES($1, $2, $3, $4)",
        {id, secretHash, name, std::to_string(now)});
  }

  std::optional<std::string> SecretHash(const std::string& playerId) override {
    Result r = Run("secret_hash", "SELECT secret_hash FROM players WHERE id = $1", {playerId});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(r.get(), 0, 0));
  }

  void CreateSession(const std::string& tokenHash, const std::string& playerId, int64_t expires, int keep) override {
    Tx tx(*this);
    Run("drop_sessions", "DELETE FROM sessions WHERE player_id = $1 AND expires < $2",
        {playerId, std::to_string(expires - 7200)});
    Run("create_session", "INSERT INTO sessions(token_hash, player_id, expires) VALUES($1, $2, $3)",
        {tokenHash, playerId, std::to_string(expires)});
    Run("cap_sessions",
        "DELETE FROM sessions WHERE player_id = $1 AND token_hash <> $2 AND token_hash NOT IN "
        "(SELECT token_hash FROM sessions WHERE player_id = $1 AND token_hash <> $2 "
        "ORDER BY expires DESC, ctid DESC LIMIT $3::bigint)",
        {playerId, tokenHash, std::to_string(keep - 1)});
    tx.Commit();
  }

  std::optional<std::string> SessionPlayer(const std::string& tokenHash, int64_t now) override {
    Result r = Run("session_player", "SELECT player_id FROM sessions WHERE token_hash = $1 AND expires > $2",
                   {tokenHash, std::to_string(now)});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(r.get(), 0, 0));
  }

  void SetName(const std::string& playerId, const std::string& name) override {
    Run("set_name", "UPDATE players SET name = $2 WHERE id = $1", {playerId, name});
  }

  ReportOutcome Report(const ReportInput& rep) override {
    Tx tx(*this);
    ReportOutcome out;
    Result ins = Run("insert_report",
                     "INSERT INTO reports(player_id, report_id, board, score, created, verify, replay) "
                     "VALUES($1, $2, $3, $4, $5, $6, NULLIF($7, '')) ON CONFLICT DO NOTHING RETURNING 1",
                     {rep.playerId, rep.reportId, rep.board, std::to_string(rep.score), std::to_string(rep.now),
                      rep.withReplay ? "pending" : "none", rep.withReplay ? rep.replay : ""});
    if (PQntuples(ins.get()) == 1) {
      Result up = Run("upsert_score",
                      "INSERT INTO scores(board, player_id, score) VALUES($1, $2, $3) "
                      "ON CONFLICT(board, player_id) DO UPDATE SET score = GREATEST(scores.score, EXCLUDED.score) "
                      "RETURNING score",
                      {rep.board, rep.playerId, std::to_string(rep.score)});
      out.best = ToInt(PQgetvalue(up.get(), 0, 0));
    } else {
      Result old = Run("old_report", "SELECT board, score FROM reports WHERE player_id = $1 AND report_id = $2",
                       {rep.playerId, rep.reportId});
      const bool same = PQntuples(old.get()) == 1 && rep.board == PQgetvalue(old.get(), 0, 0) &&
                        rep.score == ToInt(PQgetvalue(old.get(), 0, 1));
      out.kind = same ? ReportOutcome::Kind::kRepeat : ReportOutcome::Kind::kConflict;
      if (same) {
        Result best =
            Run("best_of", "SELECT score FROM scores WHERE board = $1 AND player_id = $2", {rep.board, rep.playerId});
        out.best = PQntuples(best.get()) ? ToInt(PQgetvalue(best.get(), 0, 0)) : 0;
      }
    }
    tx.Commit();
    return out;
  }

  void MarkVerified(const std::string& playerId, const std::string& reportId, bool ok) override {
    Tx tx(*this);
    Result r = Run(
        "mark_report",
        "UPDATE reports SET verify = $3, replay = NULL WHERE player_id = $1 AND report_id = $2 AND verify = 'pending' "
        "RETURNING board, score",
        {playerId, reportId, ok ? "verified" : "rejected"});
    if (ok && PQntuples(r.get()) == 1)
      Run("mark_score",
          "UPDATE scores SET verified = GREATEST(COALESCE(verified, -1), $3) WHERE player_id = $1 AND board = $2",
          {playerId, PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 1)});
    tx.Commit();
  }

  std::string ReportState(const std::string& playerId, const std::string& reportId) override {
    Result r =
        Run("report_state", "SELECT verify FROM reports WHERE player_id = $1 AND report_id = $2", {playerId, reportId});
    return PQntuples(r.get()) ? std::string(PQgetvalue(r.get(), 0, 0)) : std::string();
  }

  std::vector<PendingReplay> PendingReplays(int limit) override {
    Result r = Run("pending_replays",
                   "SELECT player_id, report_id, score, replay FROM reports WHERE verify = 'pending' AND replay IS NOT "
                   "NULL ORDER BY created LIMIT $1",
                   {std::to_string(limit)});
    std::vector<PendingReplay> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
      out.push_back({PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 3),
                     ToInt(PQgetvalue(r.get(), i, 2))});
    return out;
  }

  std::vector<BoardEntry> Top(const std::string& board, int limit, bool verifiedOnly) override {
    Result r = verifiedOnly
                   ? Run("top_verified",
                         "SELECT s.player_id, p.name, s.verified FROM scores s JOIN players p ON p.id = s.player_id "
                         "WHERE s.board = $1 AND s.verified IS NOT NULL ORDER BY s.verified DESC, s.player_id "
                         "LIMIT $2",
                         {board, std::to_string(limit)})
                   : Run("top",
                         "SELECT s.player_id, p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
                         "WHERE s.board = $1 ORDER BY s.score DESC, s.player_id LIMIT $2",
                         {board, std::to_string(limit)});
    return Entries(r.get(), 1, 1);
  }

  std::optional<BoardEntry> Own(const std::string& board, const std::string& playerId, bool verifiedOnly) override {
    Result r = Run("own",
                   "SELECT s.score, s.verified, p.name FROM scores s JOIN players p ON p.id = s.player_id "
                   "WHERE s.board = $1 AND s.player_id = $2",
                   {board, playerId});
    if (PQntuples(r.get()) == 0 || (verifiedOnly && PQgetisnull(r.get(), 0, 1))) return std::nullopt;
    BoardEntry e;
    e.playerId = playerId;
    e.score = ToInt(PQgetvalue(r.get(), 0, verifiedOnly ? 1 : 0));
    e.name = PQgetvalue(r.get(), 0, 2);
    Result c = verifiedOnly ? Run("rank_verified",
                                  "SELECT COUNT(*) FROM scores WHERE board = $1 AND verified IS NOT NULL AND "
                                  "(verified > $2 OR (verified = $2 AND player_id < $3))",
                                  {board, std::to_string(e.score), playerId})
                            : Run("rank",
                                  "SELECT COUNT(*) FROM scores WHERE board = $1 AND "
                                  "(score > $2 OR (score = $2 AND player_id < $3))",
                                  {board, std::to_string(e.score), playerId});
    e.rank = ToInt(PQgetvalue(c.get(), 0, 0)) + 1;
    return e;
  }

  std::vector<BoardEntry> Neighbours(const std::string& board, const BoardEntry& own, int around,
                                     bool verifiedOnly) override {
    const std::vector<std::string> p = {board, std::to_string(own.score), own.playerId, std::to_string(around)};
    Result a = verifiedOnly
                   ? Run("above_verified",
                         "SELECT s.player_id, p.name, s.verified FROM scores s JOIN players p ON p.id = s.player_id "
                         "WHERE s.board = $1 AND s.verified IS NOT NULL AND (s.verified > $2 OR (s.verified = $2 AND "
                         "s.player_id < $3)) ORDER BY s.verified ASC, s.player_id DESC LIMIT $4",
                         p)
                   : Run("above",
                         "SELECT s.player_id, p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
                         "WHERE s.board = $1 AND (s.score > $2 OR (s.score = $2 AND s.player_id < $3)) "
                         "ORDER BY s.score ASC, s.player_id DESC LIMIT $4",
                         p);
    Result b = verifiedOnly
                   ? Run("below_verified",
                         "SELECT s.player_id, p.name, s.verified FROM scores s JOIN players p ON p.id = s.player_id "
                         "WHERE s.board = $1 AND s.verified IS NOT NULL AND (s.verified < $2 OR (s.verified = $2 AND "
                         "s.player_id > $3)) ORDER BY s.verified DESC, s.player_id ASC LIMIT $4",
                         p)
                   : Run("below",
                         "SELECT s.player_id, p.name, s.score FROM scores s JOIN players p ON p.id = s.player_id "
                         "WHERE s.board = $1 AND (s.score < $2 OR (s.score = $2 AND s.player_id > $3)) "
                         "ORDER BY s.score DESC, s.player_id ASC LIMIT $4",
                         p);
    std::vector<BoardEntry> above = Entries(a.get(), own.rank - 1, -1), below = Entries(b.get(), own.rank + 1, 1);
    std::vector<BoardEntry> out(above.rbegin(), above.rend());
    out.push_back(own);
    out.insert(out.end(), below.begin(), below.end());
    return out;
  }

  void Ping() override { Run("ping", "SELECT 1", {}); }

  void ProbeWrite(int64_t now) override {
    Result r = Run("probe_write",
                   "INSERT INTO health(id, at) VALUES(1, $1) ON CONFLICT(id) DO UPDATE SET at = EXCLUDED.at "
                   "RETURNING at",
                   {std::to_string(now)});
    if (PQntuples(r.get()) != 1 || ToInt(PQgetvalue(r.get(), 0, 0)) != now)
      throw StoreError("PostgreSQL: the health row did not read back");
  }

  int TakeToken(const std::string& key, double rate, double burst, bool take) override {
    const std::string r = std::to_string(rate), b = std::to_string(burst);
    if (!take) {
      Result got = Run("peek_token",
                       "SELECT LEAST($2::float8, tokens + GREATEST(0, extract(epoch from clock_timestamp()) - at) * "
                       "$3::float8) FROM rate_buckets WHERE key = $1",
                       {key, b, r});
      return PQntuples(got.get()) ? WaitFor(std::strtod(PQgetvalue(got.get(), 0, 0), nullptr), rate) : 0;
    }
    // One statement: the refill, the take and the answer happen under the row's lock.
    Result got = Run(
        "take_token",
        "WITH t AS (SELECT extract(epoch from clock_timestamp())::float8 AS now) "
        "INSERT INTO rate_buckets AS k(key, tokens, at, ok) SELECT $1, $2::float8 - 1, t.now, true FROM t "
        "ON CONFLICT(key) DO UPDATE SET "
        "ok = LEAST($2::float8, k.tokens + GREATEST(0, EXCLUDED.at - k.at) * $3::float8) >= 1, "
        "tokens = LEAST($2::float8, k.tokens + GREATEST(0, EXCLUDED.at - k.at) * $3::float8) - "
        "CASE WHEN LEAST($2::float8, k.tokens + GREATEST(0, EXCLUDED.at - k.at) * $3::float8) >= 1 THEN 1 ELSE 0 END, "
        "at = GREATEST(k.at, EXCLUDED.at) RETURNING tokens, ok",
        {key, b, r});
    const double left = std::strtod(PQgetvalue(got.get(), 0, 0), nullptr);
    const bool ok = PQgetvalue(got.get(), 0, 1)[0] == 't';
    if (++takes_ % 1024 == 0)
      Run("sweep_tokens",
          "DELETE FROM rate_buckets WHERE tokens + (extract(epoch from clock_timestamp()) - at) * $2::float8 >= "
          "$1::float8",
          {b, r});
    return ok ? 0 : WaitFor(left, rate);
  }

 private:
  struct Tx {
    explicit Tx(PgStore& s) : s(s) {
      s.Simple("BEGIN");
      s.inTx_ = true;
    }
    ~Tx() {
      if (!done) {
        Result r(PQexec(s.conn_, "ROLLBACK"));
      }
      s.inTx_ = false;
    }
    void Commit() {
      s.Simple("COMMIT");
      done = true;
    }
    PgStore& s;
    bool done = false;
  };

  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  static std::vector<BoardEntry> Entries(PGresult* r, int64_t firstRank, int64_t step) {
    std::vector<BoardEntry> out;
    for (int i = 0; i < PQntuples(r); ++i)
      out.push_back({firstRank + step * i, PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), ToInt(PQgetvalue(r, i, 2))});
    return out;
  }

  void Simple(const char* sql) {
    for (int attempt = 0;; ++attempt) {
      Result r(PQexec(conn_, sql));
      const ExecStatusType st = PQresultStatus(r.get());
      if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
      if (!Reconnected(attempt)) Fail(sql);
    }
  }

  // After PostgreSQL restarted (or the link dropped) every idle connection finds
  // out on its next statement. Outside a transaction that statement was never
  // acknowledged, so it runs once more on a fresh connection instead of failing
  // the request; inside one the whole transaction is lost and the error stands.
  bool Reconnected(int attempt) {
    if (attempt > 0 || inTx_ || PQstatus(conn_) == CONNECTION_OK) return false;
    PQreset(conn_);
    prepared_.clear();
    return PQstatus(conn_) == CONNECTION_OK;
  }

  [[noreturn]] void Fail(const std::string& what) {
    std::string msg = Trim(PQerrorMessage(conn_));
    // A dropped connection comes back for the next request; the prepared
    // statements went with it.
    if (PQstatus(conn_) != CONNECTION_OK) {
      PQreset(conn_);
      prepared_.clear();
    }
    throw StoreError("PostgreSQL (" + what + "): " + msg);
  }

  Result Run(const char* name, const char* sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& v : params) values.push_back(v.c_str());
    for (int attempt = 0;; ++attempt) {
      if (!prepared_.count(name)) {
        Result p(PQprepare(conn_, name, sql, static_cast<int>(params.size()), nullptr));
        if (PQresultStatus(p.get()) != PGRES_COMMAND_OK) {
          if (Reconnected(attempt)) continue;
          Fail(std::string("prepare ") + name);
        }
        prepared_[name] = true;
      }
      Result r(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
      const ExecStatusType st = PQresultStatus(r.get());
      if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
      if (!Reconnected(attempt)) Fail(name);
    }
  }

  PGconn* conn_ = nullptr;
  std::map<std::string, bool> prepared_;
  uint64_t takes_ = 0;
  bool inTx_ = false;
};

class PgFactory : public StoreFactory {
 public:
  explicit PgFactory(std::string url) : url_(std::move(url)) {
    PgStore first(url_);
    first.Migrate();
  }
  std::unique_ptr<Store> Open() override { return std::make_unique<PgStore>(url_); }
  const char* kind() const override { return "postgresql"; }

 private:
  std::string url_;
};

}  // namespace

std::unique_ptr<StoreFactory> MakeSqliteFactory(const std::string& path, bool fullSync, int walMb);

std::unique_ptr<StoreFactory> MakeStoreFactory(const std::string& db, bool sqliteFullSync, int sqliteWalMb) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return std::make_unique<PgFactory>(db);
  return MakeSqliteFactory(db, sqliteFullSync, sqliteWalMb);
}

}  // namespace server
