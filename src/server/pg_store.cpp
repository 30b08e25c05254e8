// PostgreSQL back end: one connection per server thread, every statement
// prepared once per connection. Writes commit before the answer goes out
// (synchronous_commit stays at the server's default, on), so any number of server
// processes share one database and agree on every answer.
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "server/checks.h"
#include "server/statements.h"
#include "server/store.h"

namespace server {
namespace {

// Lets a unique_ptr free results, so they are released on each return and throw. Pointers from
// PQgetvalue point into the result and die with it, which is why the methods below copy them into
// strings or numbers before returning.
struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

int64_t ToInt(const char* text) { return std::strtoll(text, nullptr, 10); }

// Whole seconds until a bucket holding `tokens` has one again.
int WaitFor(double tokens, double rate) {
  // A whole token is there already. Otherwise the missing part is divided by the refill rate and
  // rounded up: 0.5 tokens at 0.2 per second lack 0.5, which takes 2.5 seconds and so gives 3.
  // `rate` must be above zero.
  if (tokens >= 1) return 0;
  return std::max(1, static_cast<int>(std::ceil((1 - tokens) / rate)));
}

double UnixSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A Store on a single libpq connection. Neither the connection nor the fields beside it are
// locked, so an object belongs to one thread at a time. Methods go through Run, which prepares a
// statement on first use and reconnects once if the link was lost; those that need several
// statements to succeed or fail together hold a Tx. SQL and connection errors surface as
// StoreError.
class PgStore : public Store {
 public:
  explicit PgStore(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    // PQconnectdb returns null only when out of memory; any other failure gives an object that
    // carries the message. That object is freed here by hand, after the message is copied, because
    // the destructor does not run when a constructor throws.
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
    // PQexec takes the whole schema as one string of statements and runs them as one implicit
    // transaction, so a failure part way leaves nothing behind.
    Result r(PQexec(conn_, Schema(Dialect::kPostgres).c_str()));
    const bool ok = PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    // Copied before the unlock, whose own PQexec would overwrite the message. The error is thrown
    // only after the lock has been released.
    const std::string msg = PQerrorMessage(conn_);
    Simple("SELECT pg_advisory_unlock(871234)");
    if (!ok) throw StoreError("PostgreSQL schema: " + Trim(msg));
  }

  void CreatePlayer(const std::string& id, const std::string& secretHash, const std::string& name,
                    int64_t now) override {
    Run(Sql::kCreatePlayer, {id, secretHash, name, now});
  }

  std::optional<std::string> SecretHash(const std::string& playerId) override {
    Result r = Run(Sql::kSecretHash, {playerId});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(r.get(), 0, 0));
  }

  void CreateSession(const std::string& tokenHash, const std::string& playerId, int64_t expires, int keep) override {
    // One transaction, so the new session is never stored without the cap on the player's sessions
    // being applied.
    Tx tx(*this);
    Run(Sql::kDropSessions, {playerId, expires - 7200});
    Run(Sql::kCreateSession, {tokenHash, playerId, expires});
    // Receives one less than `keep`, together with the new token's hash: with 16 sessions allowed
    // it is passed 15.
    Run(Sql::kCapSessions, {playerId, tokenHash, int64_t{keep} - 1});
    tx.Commit();
  }

  std::optional<std::string> SessionPlayer(const std::string& tokenHash, int64_t now) override {
    Result r = Run(Sql::kSessionPlayer, {tokenHash, now});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(r.get(), 0, 0));
  }

  void SetName(const std::string& playerId, const std::string& name) override { Run(Sql::kSetName, {playerId, name}); }

  // A plain report is one round trip and no transaction statements: the one
  // statement is atomic. One with a replay takes a transaction.
  ReportOutcome Report(const ReportInput& rep) override {
    if (rep.verify) return ReportWithReplay(rep);
    Result r = Run(Sql::kReportOnce,
                   {rep.playerId, rep.reportId, rep.board, rep.score, rep.now, std::string("none"), std::string()});
    PGresult* row = r.get();
    // SQL null reads as 0 here, so a column where null has a meaning of its own is tested with
    // PQgetisnull as well.
    auto intAt = [&](int col) { return PQgetisnull(row, 0, col) ? int64_t{0} : ToInt(PQgetvalue(row, 0, col)); };
    ReportOutcome out;
    const int64_t before = intAt(4);
    if (intAt(0) == 1) {
      // Column 0 says that the report was new. Column 3 is the raised best and is null when the
      // score did not raise it; then the earlier best in column 4 stands. With null and 900 the
      // answer is 900.
      out.best = PQgetisnull(row, 0, 3) ? before : intAt(3);
      return out;
    }
    // The report id was used before. The same board and score make it a harmless resend, answered
    // with the current best; anything else under that id is a conflict and leaves `best` unset.
    const bool same = !PQgetisnull(row, 0, 1) && rep.board == PQgetvalue(row, 0, 1) && rep.score == intAt(2);
    out.kind = same ? ReportOutcome::Kind::kRepeat : ReportOutcome::Kind::kConflict;
    if (same) out.best = before;
    return out;
  }

  // The report, the claim on the replay's digest, the queued job and the raised best commit
  // together or not at all. The insert comes first because it decides whether this id is new; a
  // resend stops there and queues no second job.
  ReportOutcome ReportWithReplay(const ReportInput& rep) {
    Tx tx(*this);
    ReportOutcome out;
    Result ins = Run(Sql::kInsertReport, {rep.playerId, rep.reportId, rep.board, rep.score, rep.now,
                                          std::string("pending"), std::string()});
    if (PQntuples(ins.get()) == 0) {
      Result old = Run(Sql::kOldReport, {rep.playerId, rep.reportId});
      const bool same = PQntuples(old.get()) == 1 && rep.board == PQgetvalue(old.get(), 0, 0) &&
                        rep.score == ToInt(PQgetvalue(old.get(), 0, 1));
      out.kind = same ? ReportOutcome::Kind::kRepeat : ReportOutcome::Kind::kConflict;
      if (same) {
        Result best = Run(Sql::kBestOf, {rep.board, rep.playerId});
        out.best = PQntuples(best.get()) ? ToInt(PQgetvalue(best.get(), 0, 0)) : 0;
      }
      tx.Commit();
      return out;
    }
    Result claim = Run(Sql::kClaimReplay, {rep.verify->digest, rep.playerId, rep.reportId});
    // Returning without Commit makes the Tx destructor roll back. That also undoes the report row
    // inserted above, so a refused replay does not use up the report id.
    if (PQntuples(claim.get()) == 0) return {ReportOutcome::Kind::kReplayReused, 0};  // rolled back
    Result job = Run(Sql::kJobOf, {rep.playerId});
    // An earlier job of this player has its report superseded before the new job is queued.
    if (PQntuples(job.get()) == 1) Run(Sql::kSupersede, {rep.playerId, std::string(PQgetvalue(job.get(), 0, 0))});
    Run(Sql::kQueueJob, {rep.playerId, rep.reportId, rep.score, rep.verify->startWealth, rep.verify->replay, rep.now});
    Result up = Run(Sql::kRaiseBest, {rep.board, rep.playerId, rep.score});
    out.best = ToInt(PQgetvalue(up.get(), 0, 0));
    tx.Commit();
    return out;
  }

  // Stores the outcome of a replay and drops its job in one transaction. Score, earnings and
  // replay are touched only when the report row really changed and the replay passed, so a verdict
  // that arrives twice cannot add the earnings twice. The return value tells whether this call
  // changed the report.
  bool Verdict(const std::string& playerId, const std::string& reportId, bool ok, int64_t earned,
               const std::string& replayId) override {
    Tx tx(*this);
    Result r = Run(Sql::kMarkReport, {playerId, reportId, std::string(ok ? "verified" : "rejected")});
    const bool changed = PQntuples(r.get()) == 1;
    if (changed && ok) {
      const std::string board = PQgetvalue(r.get(), 0, 0);
      Run(Sql::kMarkScore, {playerId, board, ToInt(PQgetvalue(r.get(), 0, 1))});
      if (earned > 0) Run(Sql::kAddEarned, {playerId, earned});
      Run(Sql::kKeepReplay, {playerId, board, reportId, replayId});
    }
    // Runs even when no report changed, so a leftover job does not stay in the queue.
    Run(Sql::kDropJob, {playerId, reportId});
    tx.Commit();
    return changed;
  }

  // Lists the old boards first and frees that result, then deletes board by board. Each delete
  // commits by itself, so an error part way keeps what is already gone, and a later call picks up
  // the rest.
  int64_t PruneDailyReplays(const std::string& firstKeptBoard) override {
    std::vector<std::string> boards;
    {
      Result r = Run(Sql::kOldDailyBoards, {firstKeptBoard});
      for (int i = 0; i < PQntuples(r.get()); ++i) boards.emplace_back(PQgetvalue(r.get(), i, 0));
    }
    int64_t gone = 0;
    for (const std::string& board : boards) {
      // The query selects by board name; this check skips a name that is not "daily-" followed by
      // a real date, so the replays of an ordinary board with a similar name are kept.
      if (!IsDailyBoard(board)) continue;
      Result r = Run(Sql::kDropBoardReplays, {board});
      gone += PQntuples(r.get());
    }
    return gone;
  }

  std::optional<std::string> KeptReplay(const std::string& replayId) override {
    Result r = Run(Sql::kReplayOf, {replayId});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    // Built with the length that libpq reports rather than up to the first zero byte.
    return std::string(PQgetvalue(r.get(), 0, 0), static_cast<size_t>(PQgetlength(r.get(), 0, 0)));
  }

  std::string ReportState(const std::string& playerId, const std::string& reportId) override {
    Result r = Run(Sql::kReportState, {playerId, reportId});
    return PQntuples(r.get()) ? std::string(PQgetvalue(r.get(), 0, 0)) : std::string();
  }

  int64_t Earned(const std::string& playerId) override {
    Result r = Run(Sql::kEarned, {playerId});
    return PQntuples(r.get()) ? ToInt(PQgetvalue(r.get(), 0, 0)) : 0;
  }

  int64_t QueuedForOthers(const std::string& playerId) override {
    Result r = Run(Sql::kOtherJobs, {playerId});
    // Row 0 is read without a check, so this statement has to return a row even when the count is
    // 0.
    return ToInt(PQgetvalue(r.get(), 0, 0));
  }

  std::optional<VerifyJobRow> ClaimJob(int64_t now, int64_t leaseSeconds) override {
    Result r = Run(Sql::kClaimJob, {now, leaseSeconds});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    // Columns 4, 2 and 3 are read out of order to match the field order of VerifyJobRow. A change
    // to either the statement's columns or the struct must be carried over here.
    return VerifyJobRow{PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 1), PQgetvalue(r.get(), 0, 4),
                        ToInt(PQgetvalue(r.get(), 0, 2)), ToInt(PQgetvalue(r.get(), 0, 3))};
  }

  std::vector<BoardEntry> Top(const std::string& board, int limit, bool verifiedOnly) override {
    Result r = Run(Board(Sql::kTop, verifiedOnly), {board, int64_t{limit}});
    return Entries(r.get(), 1, 1);
  }

  // Column 0 is the player's best and column 1 the verified best, null when there is none. With
  // 900 and 700 the full board shows 900 as unverified, while the verified board shows 700. A
  // player without a verified score has no entry on the verified board.
  std::optional<BoardEntry> Own(const std::string& board, const std::string& playerId, bool verifiedOnly) override {
    Result r = Run(Board(Sql::kOwn, verifiedOnly), {board, playerId});
    if (PQntuples(r.get()) == 0 || (verifiedOnly && PQgetisnull(r.get(), 0, 1))) return std::nullopt;
    BoardEntry e;
    e.playerId = playerId;
    e.score = ToInt(PQgetvalue(r.get(), 0, verifiedOnly ? 1 : 0));
    e.name = PQgetvalue(r.get(), 0, 2);
    e.verified = !PQgetisnull(r.get(), 0, 1) && ToInt(PQgetvalue(r.get(), 0, 1)) == e.score;
    // The replay is named only if it belongs to the score shown; one kept for a different score is
    // left out.
    if (!PQgetisnull(r.get(), 0, 3) && ToInt(PQgetvalue(r.get(), 0, 4)) == e.score)
      e.replayId = PQgetvalue(r.get(), 0, 3);
    // Column 5 counts the entries ahead, so 0 means rank 1.
    e.rank = ToInt(PQgetvalue(r.get(), 0, 5)) + 1;
    return e;
  }

  // Ranks are worked out from `own.rank`, not queried. The rows above arrive nearest first and are
  // numbered downwards, then reversed for the output: rank 10 with `around` 2 gives 9 and 8, and
  // the list reads 8, 9, 10, 11, 12. The queries are separate statements, so a write between them
  // can shift the rows.
  std::vector<BoardEntry> Neighbours(const std::string& board, const BoardEntry& own, int around,
                                     bool verifiedOnly) override {
    Result a = Run(Board(Sql::kAbove, verifiedOnly), {board, own.score, own.playerId, int64_t{around}});
    Result b = Run(Board(Sql::kBelow, verifiedOnly), {board, own.score, own.playerId, int64_t{around}});
    std::vector<BoardEntry> above = Entries(a.get(), own.rank - 1, -1), below = Entries(b.get(), own.rank + 1, 1);
    std::vector<BoardEntry> out(above.rbegin(), above.rend());
    out.push_back(own);
    out.insert(out.end(), below.begin(), below.end());
    return out;
  }

  void Ping() override { Run(Sql::kPing, {}); }

  void ProbeWrite(int64_t now) override {
    Result r = Run(Sql::kProbeWrite, {now});
    if (PQntuples(r.get()) != 1 || ToInt(PQgetvalue(r.get(), 0, 0)) != now)
      throw StoreError("PostgreSQL: the health row did not read back");
  }

  // Returns 0 when the request may go ahead, otherwise the whole seconds to wait. With `take`
  // false it only looks and spends nothing, and a key without a row counts as a full bucket. The
  // time comes from this machine's clock, so servers that share the limits need clocks that
  // roughly agree.
  int TakeToken(const std::string& key, double rate, double burst, bool take) override {
    const double now = UnixSeconds();
    if (!take) {
      Result r = Run(Sql::kPeekToken, {key, burst, now, rate});
      return PQntuples(r.get()) ? WaitFor(std::strtod(PQgetvalue(r.get(), 0, 0), nullptr), rate) : 0;
    }
    Result r = Run(Sql::kTakeToken, {key, burst, now, rate});
    const double left = std::strtod(PQgetvalue(r.get(), 0, 0), nullptr);
    const bool ok = ToInt(PQgetvalue(r.get(), 0, 1)) == 1;
    if (++takes_ % 1024 == 0) Run(Sql::kSweepTokens, {rate, burst, now, key.substr(0, key.find(':') + 1) + "%"});
    return ok ? 0 : WaitFor(left, rate);
  }

 private:
  // Rolls back on every way out that did not reach Commit, exceptions included. While one is alive
  // `inTx_` turns off the silent reconnect. It cannot be nested, because the inner one would clear
  // the flag for the outer.
  struct Tx {
    explicit Tx(PgStore& s) : s(s) {
      // Sent before the flag is set, so a BEGIN that finds the connection dead may still reconnect
      // and run again; nothing is lost at that point.
      s.Simple("BEGIN");
      s.inTx_ = true;
    }
    ~Tx() {
      if (!done) {
        // Goes to PQexec directly because Simple can throw, and a throw out of a destructor ends
        // the process. The result of the rollback is ignored.
        Result r(PQexec(s.conn_, "ROLLBACK"));
      }
      s.inTx_ = false;
    }
    void Commit() {
      // `inTx_` is still set here, so a COMMIT on a lost connection fails instead of being
      // repeated on a new one, where it would succeed with nothing to commit.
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

  // Turns rows into entries ranked firstRank, firstRank + step and so on; a step of -1 serves rows
  // that run upwards from a player. The statements read this way must share one column order:
  // player id, name, score, replay id, and "1" for verified.
  static std::vector<BoardEntry> Entries(PGresult* r, int64_t firstRank, int64_t step) {
    std::vector<BoardEntry> out;
    for (int i = 0; i < PQntuples(r); ++i)
      out.push_back({firstRank + step * i, PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), ToInt(PQgetvalue(r, i, 2)),
                     PQgetvalue(r, i, 3), std::string(PQgetvalue(r, i, 4)) == "1"});  // no replay id reads as ""
    return out;
  }

  // For statements without parameters, which are not prepared. It follows the same rule as Run:
  // one more try on a fresh connection, then StoreError.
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
    // A status of OK means that the server answered and refused the statement, so a repeat would
    // fail the same way. `attempt` limits the repeat to one per call.
    if (attempt > 0 || inTx_ || PQstatus(conn_) == CONNECTION_OK) return false;
    PQreset(conn_);
    // Prepared statements live in the server session, which ended with the old connection. Flags
    // left at true would make Run execute names that the new session does not know.
    prepared_.fill(false);
    return PQstatus(conn_) == CONNECTION_OK;
  }

  [[noreturn]] void Fail(const std::string& what) {
    // Copied first, since PQreset replaces the connection's message.
    std::string msg = Trim(PQerrorMessage(conn_));
    // A dropped connection comes back for the next request; the prepared
    // statements went with it.
    if (PQstatus(conn_) != CONNECTION_OK) {
      PQreset(conn_);
      prepared_.fill(false);
    }
    throw StoreError("PostgreSQL (" + what + "): " + msg);
  }

  // Runs a statement with its parameters as text and leaves their types to the server. A lost
  // connection outside a transaction is replaced once: the flags are cleared, the loop comes
  // round, prepares the statement again and executes it. Prepare and execute share `attempt`, so a
  // second loss in the same call throws. A result that is returned is always a successful one.
  Result Run(Sql id, std::initializer_list<Param> params) {
    const char* name = SqlName(id);
    std::vector<std::string> text;
    text.reserve(params.size());
    for (const Param& p : params) {
      if (std::holds_alternative<int64_t>(p))
        text.push_back(std::to_string(std::get<int64_t>(p)));
      else if (std::holds_alternative<double>(p))
        text.push_back(std::to_string(std::get<double>(p)));
      else
        text.push_back(std::get<std::string>(p));
    }
    std::vector<const char*> values;
    // Collected only once `text` is complete, as a vector that grows would move its strings and
    // leave these pointers dangling. `text` must outlive the PQexecPrepared call.
    for (const std::string& v : text) values.push_back(v.c_str());
    for (int attempt = 0;; ++attempt) {
      if (!prepared_[static_cast<size_t>(id)]) {
        Result p(
            PQprepare(conn_, name, SqlText(id, Dialect::kPostgres).c_str(), static_cast<int>(params.size()), nullptr));
        if (PQresultStatus(p.get()) != PGRES_COMMAND_OK) {
          if (Reconnected(attempt)) continue;
          Fail(std::string("prepare ") + name);
        }
        prepared_[static_cast<size_t>(id)] = true;
      }
      Result r(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
      const ExecStatusType st = PQresultStatus(r.get());
      if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
      if (!Reconnected(attempt)) Fail(name);
    }
  }

  PGconn* conn_ = nullptr;
  // One flag per statement, indexed by its Sql value: whether the current connection has prepared
  // it. It must be cleared after each PQreset.
  std::array<bool, static_cast<size_t>(Sql::kCount)> prepared_{};
  uint64_t takes_ = 0;
  // True while a Tx is open. Reconnecting then would run the rest of the transaction's statements
  // on their own, without the ones before them.
  bool inTx_ = false;
};

// Opens one connection per Store. The constructor connects and applies the schema through a
// temporary store, so a wrong URL or a failing schema shows at start-up rather than on the first
// request.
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

// The prefix decides: both spellings of the PostgreSQL scheme go to PgFactory and anything else is
// taken as an SQLite path. The two SQLite settings have no effect for PostgreSQL.
std::unique_ptr<StoreFactory> MakeStoreFactory(const std::string& db, bool sqliteFullSync, int sqliteWalMb) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return std::make_unique<PgFactory>(db);
  return MakeSqliteFactory(db, sqliteFullSync, sqliteWalMb);
}

}  // namespace server
