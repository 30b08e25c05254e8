#include "server/statements.h"

#include <array>
#include <stdexcept>

namespace server {
namespace {

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, name TEXT NOT NULL, created {int} NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, expires {int} NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_player ON sessions(player_id, expires);
CREATE TABLE IF NOT EXISTS scores(
  board TEXT NOT NULL, player_id TEXT NOT NULL, score {int} NOT NULL, verified {int},
  PRIMARY KEY(board, player_id));
CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score DESC, player_id);
CREATE INDEX IF NOT EXISTS scores_verified ON scores(board, verified DESC, player_id);
CREATE TABLE IF NOT EXISTS reports(
  player_id TEXT NOT NULL, report_id TEXT NOT NULL, board TEXT NOT NULL, score {int} NOT NULL,
  created {int} NOT NULL, verify TEXT NOT NULL, replay TEXT, PRIMARY KEY(player_id, report_id));
CREATE INDEX IF NOT EXISTS reports_verify ON reports(verify, created);
CREATE TABLE IF NOT EXISTS health(id {int} PRIMARY KEY, at {int} NOT NULL);
CREATE TABLE IF NOT EXISTS rate_buckets(
  key TEXT PRIMARY KEY, tokens DOUBLE PRECISION NOT NULL, at DOUBLE PRECISION NOT NULL, ok {int} NOT NULL);
CREATE TABLE IF NOT EXISTS replays(
  digest TEXT PRIMARY KEY, player_id TEXT NOT NULL, report_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS earnings(
  player_id TEXT PRIMARY KEY, wealth {int} NOT NULL);
CREATE TABLE IF NOT EXISTS verify_jobs(
  player_id TEXT PRIMARY KEY, report_id TEXT NOT NULL, score {int} NOT NULL, start_wealth {int} NOT NULL,
  replay TEXT NOT NULL, created {int} NOT NULL, lease_until {int} NOT NULL);
CREATE INDEX IF NOT EXISTS verify_jobs_next ON verify_jobs(lease_until, created);
CREATE TABLE IF NOT EXISTS best_replays(
  board TEXT NOT NULL, player_id TEXT NOT NULL, score {int} NOT NULL, replay_id TEXT NOT NULL UNIQUE,
  replay TEXT NOT NULL, PRIMARY KEY(board, player_id));
INSERT INTO verify_jobs(player_id, report_id, score, start_wealth, replay, created, lease_until)
  SELECT player_id, report_id, score, 0, replay, created, 0 FROM reports WHERE verify = 'pending' AND replay IS NOT NULL
  ON CONFLICT DO NOTHING;
UPDATE reports SET verify = 'superseded' WHERE verify = 'pending' AND NOT EXISTS (
  SELECT 1 FROM verify_jobs j WHERE j.player_id = reports.player_id AND j.report_id = reports.report_id);
UPDATE reports SET replay = NULL WHERE replay IS NOT NULL;
)SQL";

// Token buckets: ?1 key, ?2 burst, ?3 now (seconds), ?4 rate. Written with CASE
// rather than LEAST/min, which the two dialects spell differently; the casts
// tell PostgreSQL the parameters' type.
#define TALLOW_REAL(n)  "CAST(?" #n " AS DOUBLE PRECISION)"
#define TALLOW_REFILLED "k.tokens + (excluded.at - k.at) * " TALLOW_REAL(4)
#define TALLOW_AVAIL \
  "(CASE WHEN " TALLOW_REFILLED " > " TALLOW_REAL(2) " THEN " TALLOW_REAL(2) " ELSE " TALLOW_REFILLED " END)"

// A neighbour's columns (id, name, ranked score, kept replay, verified) from
// `scores s`, joined to its player and replay in that order: CROSS JOIN keeps
// SQLite walking the scores' index first.
#define TALLOW_NEIGHBOUR                                                                         \
  "s.player_id, p.name, s.{col}, r.replay_id, CASE WHEN s.verified = s.score THEN 1 ELSE 0 END " \
  "FROM scores s CROSS JOIN players p "                                                          \
  "LEFT JOIN best_replays r ON r.board = s.board AND r.player_id = s.player_id AND r.score = s.{col}"

struct Entry {
  Sql id;
  const char* name;
  const char* sql;  // board queries: {col} is the ranked column
};

// Board queries come in pairs (plain, verified) in Sql's order.
constexpr Entry kStatements[] = {
    {Sql::kCreatePlayer, "create_player", "INSERT INTO players(id, secret_hash, name, created) VALUES(?1, ?2, ?3, ?4)"},
    {Sql::kSecretHash, "secret_hash", "SELECT secret_hash FROM players WHERE id = ?1"},
    {Sql::kDropSessions, "drop_sessions", "DELETE FROM sessions WHERE player_id = ?1 AND expires < ?2"},
    {Sql::kCreateSession, "create_session", "INSERT INTO sessions(token_hash, player_id, expires) VALUES(?1, ?2, ?3)"},
    {Sql::kSessionPlayer, "session_player", "SELECT player_id FROM sessions WHERE token_hash = ?1 AND expires > ?2"},
    {Sql::kSetName, "set_name", "UPDATE players SET name = ?2 WHERE id = ?1"},
    {Sql::kInsertReport, "insert_report",
     "INSERT INTO reports(player_id, report_id, board, score, created, verify, replay) "
     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, NULLIF(?7, '')) ON CONFLICT DO NOTHING RETURNING 1"},
    {Sql::kOldReport, "old_report", "SELECT board, score FROM reports WHERE player_id = ?1 AND report_id = ?2"},
    {Sql::kRaiseBest, "raise_best",
     "INSERT INTO scores(board, player_id, score) VALUES(?1, ?2, ?3) ON CONFLICT(board, player_id) DO UPDATE "
     "SET score = CASE WHEN excluded.score > scores.score THEN excluded.score ELSE scores.score END RETURNING score"},
    // Stores the report once; raises the best only when it is a new best. Answers
    // (stored 0/1, earlier report's board and score, new best, best before); the
    // sub-statements all see the table as it was, so "old" is the earlier report.
    {Sql::kReportOnce, "report_once",
     "WITH ins AS (INSERT INTO reports(player_id, report_id, board, score, created, verify, replay) "
     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, NULLIF(?7, '')) ON CONFLICT DO NOTHING RETURNING board, score), "
     "old AS (SELECT board, score FROM reports WHERE player_id = ?1 AND report_id = ?2), "
     "cur AS (SELECT score FROM scores WHERE board = ?3 AND player_id = ?1), "
     "up AS (INSERT INTO scores(board, player_id, score) SELECT board, ?1, score FROM ins "
     "WHERE NOT EXISTS (SELECT 1 FROM cur WHERE cur.score >= ins.score) ON CONFLICT(board, player_id) DO UPDATE "
     "SET score = excluded.score WHERE scores.score < excluded.score RETURNING score) "
     "SELECT (SELECT COUNT(*) FROM ins), (SELECT board FROM old), (SELECT score FROM old), (SELECT score FROM up), "
     "(SELECT score FROM cur)"},
    {Sql::kBestOf, "best_of", "SELECT score FROM scores WHERE board = ?1 AND player_id = ?2"},
    {Sql::kMarkReport, "mark_report",
     "UPDATE reports SET verify = ?3, replay = NULL WHERE player_id = ?1 AND report_id = ?2 AND verify = 'pending' "
     "RETURNING board, score"},
    {Sql::kMarkScore, "mark_score",
     "UPDATE scores SET verified = ?3 WHERE player_id = ?1 AND board = ?2 AND (verified IS NULL OR verified < ?3)"},
    {Sql::kReportState, "report_state", "SELECT verify FROM reports WHERE player_id = ?1 AND report_id = ?2"},
    {Sql::kClaimReplay, "claim_replay",
     "INSERT INTO replays(digest, player_id, report_id) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING RETURNING 1"},
    {Sql::kReplayOwner, "replay_owner", "SELECT player_id, report_id FROM replays WHERE digest = ?1"},
    {Sql::kEarned, "earned", "SELECT wealth FROM earnings WHERE player_id = ?1"},
    {Sql::kAddEarned, "add_earned",
     "INSERT INTO earnings(player_id, wealth) VALUES(?1, ?2) ON CONFLICT(player_id) DO UPDATE "
     "SET wealth = earnings.wealth + excluded.wealth"},
    {Sql::kJobOf, "job_of", "SELECT report_id, score FROM verify_jobs WHERE player_id = ?1"},
    {Sql::kSupersede, "supersede",
     "UPDATE reports SET verify = 'superseded' WHERE player_id = ?1 AND report_id = ?2 AND verify = 'pending'"},
    {Sql::kQueueJob, "queue_job",
     "INSERT INTO verify_jobs(player_id, report_id, score, start_wealth, replay, created, lease_until) "
     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0) ON CONFLICT(player_id) DO UPDATE SET report_id = excluded.report_id, "
     "score = excluded.score, start_wealth = excluded.start_wealth, replay = excluded.replay, "
     "created = excluded.created, lease_until = 0"},
    {Sql::kOtherJobs, "other_jobs", "SELECT COUNT(*) FROM verify_jobs WHERE player_id <> ?1"},
    {Sql::kDropJob, "drop_job", "DELETE FROM verify_jobs WHERE player_id = ?1 AND report_id = ?2"},
    // The replay of a verdict's run becomes the watchable one of its (board,
    // player) when its score is above the kept one's: ?1 player, ?2 board, ?3
    // report, ?4 the new replay id.
    {Sql::kKeepReplay, "keep_replay",
     "INSERT INTO best_replays(board, player_id, score, replay_id, replay) "
     "SELECT ?2, player_id, score, ?4, replay FROM verify_jobs WHERE player_id = ?1 AND report_id = ?3 "
     "ON CONFLICT(board, player_id) DO UPDATE SET score = excluded.score, replay_id = excluded.replay_id, "
     "replay = excluded.replay WHERE best_replays.score < excluded.score"},
    {Sql::kReplayOf, "replay_of", "SELECT replay FROM best_replays WHERE replay_id = ?1"},
    // Boards with kept replays that may be daily boards of days before ?1
    // ("daily-YYYY-MM-DD" names sort by their day); the store keeps only the
    // names of a real day (LIKE cannot tell a digit), then drops their replays.
    {Sql::kOldDailyBoards, "old_daily_boards",
     "SELECT DISTINCT board FROM best_replays WHERE board LIKE 'daily-%' AND board < ?1"},
    {Sql::kDropBoardReplays, "drop_board_replays", "DELETE FROM best_replays WHERE board = ?1 RETURNING replay_id"},
    {Sql::kPing, "ping", "SELECT 1"},
    // Keeps the player's newest ?3 sessions besides the new one ?2 (ties in a
    // second: any of them).
    {Sql::kCapSessions, "cap_sessions",
     "DELETE FROM sessions WHERE player_id = ?1 AND token_hash <> ?2 AND token_hash NOT IN "
     "(SELECT token_hash FROM sessions WHERE player_id = ?1 AND token_hash <> ?2 "
     "ORDER BY expires DESC, token_hash LIMIT ?3)"},
    {Sql::kProbeWrite, "probe_write",
     "INSERT INTO health(id, at) VALUES(1, ?1) ON CONFLICT(id) DO UPDATE SET at = excluded.at RETURNING at"},
    {Sql::kPeekToken, "peek_token",
     "SELECT CASE WHEN tokens + (" TALLOW_REAL(3) " - at) * " TALLOW_REAL(4) " > " TALLOW_REAL(2) " THEN " TALLOW_REAL(
         2) " ELSE tokens + (" TALLOW_REAL(3) " - at) * " TALLOW_REAL(4) " END FROM rate_buckets WHERE key = ?1"},
    // The refill, the take and the answer (tokens left, 1 when one was taken) in
    // one statement, under the row's lock.
    {Sql::kTakeToken, "take_token",
     "INSERT INTO rate_buckets AS k(key, tokens, at, ok) VALUES(?1, " TALLOW_REAL(2) " - 1, " TALLOW_REAL(
         3) ", 1) ON CONFLICT(key) DO UPDATE SET ok = CASE WHEN " TALLOW_AVAIL " >= 1 THEN 1 ELSE 0 END, "
            "tokens = CASE WHEN " TALLOW_AVAIL " >= 1 THEN " TALLOW_AVAIL " - 1 ELSE " TALLOW_AVAIL " END, "
            "at = CASE WHEN excluded.at > k.at THEN excluded.at ELSE k.at END RETURNING tokens, ok"},
    // Full buckets of one kind (?4: 'ip:%') are forgotten: they would start full anyway.
    {Sql::kSweepTokens, "sweep_tokens",
     "DELETE FROM rate_buckets WHERE key LIKE ?4 AND tokens + (" TALLOW_REAL(3) " - at) * " TALLOW_REAL(
         1) " >= " TALLOW_REAL(2)},
    // The oldest job nobody holds, leased to the caller until ?1 + ?2. SKIP LOCKED
    // lets PostgreSQL workers on several machines pass each other; SQLite writes
    // one at a time anyway ({skip} is empty there).
    {Sql::kClaimJob, "claim_job",
     "UPDATE verify_jobs SET lease_until = CAST(?1 AS BIGINT) + CAST(?2 AS BIGINT) WHERE player_id = (SELECT player_id "
     "FROM verify_jobs "
     "WHERE lease_until < ?1 ORDER BY created LIMIT 1{skip}) AND lease_until < ?1 "
     "RETURNING player_id, report_id, score, start_wealth, replay"},
    {Sql::kTop, "top",
     "SELECT s.player_id, p.name, s.{col}, r.replay_id, CASE WHEN s.verified = s.score THEN 1 ELSE 0 END "
     "FROM scores s JOIN players p ON p.id = s.player_id "
     "LEFT JOIN best_replays r ON r.board = s.board AND r.player_id = s.player_id AND r.score = s.{col} "
     "WHERE s.board = ?1 AND s.{col} IS NOT NULL ORDER BY s.{col} DESC, s.player_id LIMIT ?2"},
    // The player's own entry (?1 board, ?2 player: both bests, name, kept replay
    // and its score) and how many entries rank before it, in one statement. The
    // count adds up the counts of every higher score, then within the score the
    // counts of the id-prefix groups before the player's (one to four leading
    // hex digits), then the few rows that share its first four digits: the same
    // answer as counting the rows, without reading them.
    {Sql::kOwn, "own",
     "SELECT s.score, s.verified, p.name, r.replay_id, r.score, "
     "(SELECT COALESCE(SUM(c.n), 0) FROM rank_counts c WHERE c.board = ?1 AND c.col = {colno} AND c.depth = 0 "
     "AND c.score > s.{col})"
     " + (SELECT COALESCE(SUM(c.n), 0) FROM rank_counts c WHERE c.board = ?1 AND c.col = {colno} AND c.depth = 1 "
     "AND c.score = s.{col} AND c.prefix < substr(s.player_id, 1, 1))"
     " + (SELECT COALESCE(SUM(c.n), 0) FROM rank_counts c WHERE c.board = ?1 AND c.col = {colno} AND c.depth = 2 "
     "AND c.score = s.{col} AND c.prefix >= substr(s.player_id, 1, 1) AND c.prefix < substr(s.player_id, 1, 2))"
     " + (SELECT COALESCE(SUM(c.n), 0) FROM rank_counts c WHERE c.board = ?1 AND c.col = {colno} AND c.depth = 3 "
     "AND c.score = s.{col} AND c.prefix >= substr(s.player_id, 1, 2) AND c.prefix < substr(s.player_id, 1, 3))"
     " + (SELECT COALESCE(SUM(c.n), 0) FROM rank_counts c WHERE c.board = ?1 AND c.col = {colno} AND c.depth = 4 "
     "AND c.score = s.{col} AND c.prefix >= substr(s.player_id, 1, 3) AND c.prefix < substr(s.player_id, 1, 4))"
     " + (SELECT COUNT(*) FROM scores t WHERE t.board = ?1 AND t.{col} = s.{col} "
     "AND t.player_id >= substr(s.player_id, 1, 4) AND t.player_id < s.player_id) "
     "FROM scores s JOIN players p ON p.id = s.player_id "
     "LEFT JOIN best_replays r ON r.board = s.board AND r.player_id = s.player_id "
     "WHERE s.board = ?1 AND s.player_id = ?2"},
    // The entries just above and below (?2, ?3), each side read as two index
    // ranges (the rest of its own score, then the next scores) so a big tie is
    // not walked through. CROSS JOIN keeps SQLite's join order: those few rows
    // first, then their players.
    {Sql::kAbove, "above",
     "SELECT n.player_id, p.name, n.v, r.replay_id, n.ok FROM (SELECT * FROM (SELECT player_id, {col} AS v, "
     "CASE WHEN verified = score THEN 1 ELSE 0 END AS ok FROM scores "
     "WHERE board = ?1 AND {col} = ?2 AND player_id < ?3 ORDER BY player_id DESC LIMIT ?4) e UNION ALL "
     "SELECT * FROM (SELECT player_id, {col}, CASE WHEN verified = score THEN 1 ELSE 0 END AS ok FROM scores WHERE "
     "board = ?1 AND {col} > ?2 "
     "ORDER BY {col} ASC, player_id DESC LIMIT ?4) h) n CROSS JOIN players p "
     "LEFT JOIN best_replays r ON r.board = ?1 AND r.player_id = n.player_id AND r.score = n.v WHERE p.id = "
     "n.player_id "
     "ORDER BY n.v ASC, n.player_id DESC LIMIT ?4"},
    {Sql::kBelow, "below",
     "SELECT n.player_id, p.name, n.v, r.replay_id, n.ok FROM (SELECT * FROM (SELECT player_id, {col} AS v, "
     "CASE WHEN verified = score THEN 1 ELSE 0 END AS ok FROM scores "
     "WHERE board = ?1 AND {col} = ?2 AND player_id > ?3 ORDER BY player_id ASC LIMIT ?4) e UNION ALL "
     "SELECT * FROM (SELECT player_id, {col}, CASE WHEN verified = score THEN 1 ELSE 0 END AS ok FROM scores WHERE "
     "board = ?1 AND {col} < ?2 "
     "ORDER BY {col} DESC, player_id ASC LIMIT ?4) l) n CROSS JOIN players p "
     "LEFT JOIN best_replays r ON r.board = ?1 AND r.player_id = n.player_id AND r.score = n.v WHERE p.id = "
     "n.player_id "
     "ORDER BY n.v DESC, n.player_id ASC LIMIT ?4"},
    // The same sides for SQLite, each range its own statement: the rows come in
    // the index's order, so nothing is sorted. (Merged in one statement SQLite
    // sorted each range in a temporary B-tree, and each of those cost a fresh
    // page cache: a large allocation and its release on every read.)
    // ?1 board, ?2 own score, ?3 own player, ?4 how many.
    {Sql::kAboveTie, "above_tie",
     "SELECT " TALLOW_NEIGHBOUR " WHERE s.board = ?1 AND s.{col} = ?2 AND s.player_id < ?3 AND p.id = s.player_id "
     "ORDER BY s.player_id DESC LIMIT ?4"},
    {Sql::kAboveNext, "above_next",
     "SELECT " TALLOW_NEIGHBOUR " WHERE s.board = ?1 AND s.{col} > ?2 AND p.id = s.player_id "
     "ORDER BY s.{col} ASC, s.player_id DESC LIMIT ?4"},
    {Sql::kBelowTie, "below_tie",
     "SELECT " TALLOW_NEIGHBOUR " WHERE s.board = ?1 AND s.{col} = ?2 AND s.player_id > ?3 AND p.id = s.player_id "
     "ORDER BY s.player_id ASC LIMIT ?4"},
    {Sql::kBelowNext, "below_next",
     "SELECT " TALLOW_NEIGHBOUR " WHERE s.board = ?1 AND s.{col} < ?2 AND p.id = s.player_id "
     "ORDER BY s.{col} DESC, s.player_id ASC LIMIT ?4"},
};

std::string ReplaceAll(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

// Rank counts: for each board, ranked column (0 the best, 1 the verified best),
// score and leading digits of the player id (depth 0: none, up to 4), how many
// players have that score with an id starting so. A rank then adds up a few of
// these instead of counting rows (see kOwn). Triggers on `scores` keep them in
// the writing transaction, whoever writes (any process, any version of the
// service that has migrated the file), so they never go stale.
constexpr int kRankDepths = 4;

// An upsert adding `rows` (board, player_id, score, verified, d: +1 or -1) to
// the counts, each change summed once per key and written in key order (so two
// writers lock shared rows in the same order).
std::string AddToCounts(const std::string& rows) {
  std::string depths = "(SELECT 0 AS depth";
  for (int d = 1; d <= kRankDepths; ++d) depths += " UNION ALL SELECT " + std::to_string(d);
  depths += ")";
  const std::string from = " FROM (" + rows + ") c CROSS JOIN " + depths + " k";
  return "INSERT INTO rank_counts(board, col, depth, score, prefix, n) "
         "SELECT board, col, depth, score, prefix, SUM(d) FROM ("
         "SELECT c.board, 0 AS col, k.depth, c.score, substr(c.player_id, 1, k.depth) AS prefix, c.d" +
         from + " UNION ALL SELECT c.board, 1, k.depth, c.verified, substr(c.player_id, 1, k.depth), c.d" + from +
         " WHERE c.verified IS NOT NULL) x GROUP BY board, col, depth, score, prefix HAVING SUM(d) <> 0 "
         "ORDER BY board, col, depth, score, prefix "
         "ON CONFLICT(board, col, depth, score, prefix) DO UPDATE SET n = rank_counts.n + excluded.n";
}

std::string RowOf(const char* which, int d) {
  const std::string w = which;
  return "SELECT " + w + ".board AS board, " + w + ".player_id AS player_id, " + w + ".score AS score, " + w +
         ".verified AS verified, " + std::to_string(d) + " AS d";
}

// SQLite's trigger body for one row (`which`: OLD or NEW) adding d to each of
// its counts: one plain upsert per ranked column, its rows one constant SELECT
// per depth. (The summing upsert above sorts in temporary B-trees, each with a
// fresh page cache: a large allocation and its release on every best raised.)
// With onlyChanged (an update) a column that kept its value is left alone: its
// -1 and +1 would fall on the same counts and cancel.
std::string AddRowToCounts(const char* which, int d, bool onlyChanged) {
  const std::string w = which;
  std::string out;
  for (int col = 0; col < 2; ++col) {
    const std::string value = w + (col ? ".verified" : ".score");
    std::string when = value + " IS NOT NULL";
    if (onlyChanged) {
      const char* c = col ? "verified" : "score";
      when += std::string(" AND (OLD.board IS NOT NEW.board OR OLD.player_id IS NOT NEW.player_id OR OLD.") + c +
              " IS NOT NEW." + c + ")";
    }
    out += "INSERT INTO rank_counts(board, col, depth, score, prefix, n) ";
    for (int depth = 0; depth <= kRankDepths; ++depth) {
      if (depth) out += " UNION ALL ";
      out += "SELECT " + w + ".board, " + std::to_string(col) + ", " + std::to_string(depth) + ", " + value +
             ", substr(" + w + ".player_id, 1, " + std::to_string(depth) + "), " + std::to_string(d) + " WHERE " + when;
    }
    out += " ON CONFLICT(board, col, depth, score, prefix) DO UPDATE SET n = rank_counts.n + excluded.n;\n";
  }
  return out;
}

const char* kScoreMoved =
    "OLD.board IS DISTINCT FROM NEW.board OR OLD.player_id IS DISTINCT FROM NEW.player_id OR "
    "OLD.score IS DISTINCT FROM NEW.score OR OLD.verified IS DISTINCT FROM NEW.verified";

// The counts table, its triggers, and (once, for a database from before them)
// the counts of the rows already there, all in one transaction that keeps
// writers out meanwhile.
std::string RankSchema(Dialect dialect) {
  const bool pg = dialect == Dialect::kPostgres;
  const std::string i = pg ? "BIGINT" : "INTEGER";
  std::string out = pg ? "" : "BEGIN IMMEDIATE;\n";
  out += "CREATE TABLE IF NOT EXISTS rank_counts(board TEXT NOT NULL, col " + i + " NOT NULL, depth " + i +
         " NOT NULL, score " + i + " NOT NULL, prefix TEXT NOT NULL, n " + i +
         " NOT NULL, PRIMARY KEY(board, col, depth, score, prefix));\n";
  // On SQLite the counts table has rowids: a rank adds up a few hundred counts
  // found through the key's index, and would read each from the table. This index
  // holds the counts too, so a rank reads it alone (own entry and rank at
  // 1,000,000 players: 70-160 to 35-55 us; built once, when a database from
  // before first starts).
  if (!pg) out += "CREATE INDEX IF NOT EXISTS rank_counts_n ON rank_counts(board, col, depth, score, prefix, n);\n";
  if (pg) {
    out += "LOCK TABLE scores IN SHARE ROW EXCLUSIVE MODE;\n";
    // Inserts are counted once per statement (a bulk load adds up its rows in
    // one pass); a changed or deleted row on its own, so a report that changes
    // nothing costs nothing. A statement trigger fires even when its statement
    // inserted nothing, as every report's upsert of the best does: those leave
    // before the summing upsert (its planning and sorts were half of a report's
    // time in the database).
    out +=
        "CREATE OR REPLACE FUNCTION rank_counts_insert() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM new_rows) THEN RETURN NULL; END IF; " +
        AddToCounts("SELECT board, player_id, score, verified, 1 AS d FROM new_rows") + "; RETURN NULL; END $f$;\n";
    out += "CREATE OR REPLACE FUNCTION rank_counts_follow() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN " +
           AddToCounts(RowOf("OLD", -1) + " UNION ALL " + RowOf("NEW", 1) + " WHERE TG_OP = 'UPDATE'") +
           "; RETURN NULL; END $f$;\n";
    out +=
        "CREATE OR REPLACE TRIGGER scores_counted_insert AFTER INSERT ON scores REFERENCING NEW TABLE AS new_rows "
        "FOR EACH STATEMENT EXECUTE FUNCTION rank_counts_insert();\n"
        "CREATE OR REPLACE TRIGGER scores_counted_delete AFTER DELETE ON scores FOR EACH ROW "
        "EXECUTE FUNCTION rank_counts_follow();\n"
        "CREATE OR REPLACE TRIGGER scores_counted_update AFTER UPDATE ON scores FOR EACH ROW WHEN (" +
        std::string(kScoreMoved) + ") EXECUTE FUNCTION rank_counts_follow();\n";
  } else {
    // Replaced at every start (in this transaction), so a database counted by an
    // earlier definition gets the current one; the names stay, so an older
    // server on this file finds them and adds none of its own.
    out +=
        "DROP TRIGGER IF EXISTS scores_counted_insert;\nDROP TRIGGER IF EXISTS scores_counted_delete;\n"
        "DROP TRIGGER IF EXISTS scores_counted_update;\n";
    out += "CREATE TRIGGER scores_counted_insert AFTER INSERT ON scores BEGIN\n" + AddRowToCounts("NEW", 1, false) +
           "END;\n";
    out += "CREATE TRIGGER scores_counted_delete AFTER DELETE ON scores BEGIN\n" + AddRowToCounts("OLD", -1, false) +
           "END;\n";
    out += "CREATE TRIGGER scores_counted_update AFTER UPDATE ON scores WHEN " +
           ReplaceAll(kScoreMoved, "IS DISTINCT FROM", "IS NOT") + " BEGIN\n" + AddRowToCounts("OLD", -1, true) +
           AddRowToCounts("NEW", 1, true) + "END;\n";
  }
  // Counts exist for every stored best once the triggers do, so none at all
  // next to some rows means a database from before them.
  out += AddToCounts(
             "SELECT board, player_id, score, verified, 1 AS d FROM scores WHERE NOT EXISTS "
             "(SELECT 1 FROM rank_counts)") +
         ";\n";
  if (!pg) out += "COMMIT;\n";
  return out;
}

bool IsBoardQuery(Sql id) { return id >= Sql::kTop; }

struct Table {
  std::array<std::string, static_cast<size_t>(Sql::kCount)> text[2];
  std::array<std::string, static_cast<size_t>(Sql::kCount)> names;
  Table() {
    for (const Entry& e : kStatements) {
      const int at = static_cast<int>(e.id);
      for (int verified = 0; verified < (IsBoardQuery(e.id) ? 2 : 1); ++verified) {
        const std::string sql =
            ReplaceAll(ReplaceAll(e.sql, "{col}", verified ? "verified" : "score"), "{colno}", verified ? "1" : "0");
        const size_t i = static_cast<size_t>(at + verified);
        text[0][i] = ReplaceAll(sql, "{skip}", "");
        text[1][i] = ToDollarPlaceholders(ReplaceAll(sql, "{skip}", " FOR UPDATE SKIP LOCKED"));
        names[i] = std::string(e.name) + (verified ? "_verified" : "");
      }
    }
    for (const std::string& t : text[0])
      if (t.empty()) throw std::logic_error("a statement has no text");
  }
};

const Table& Statements() {
  static const Table table;
  return table;
}

}  // namespace

std::string ToDollarPlaceholders(const std::string& sql) {
  std::string out;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      c = '$';
    }
    out += c;
  }
  return out;
}

const std::string& SqlText(Sql id, Dialect dialect) {
  return Statements().text[dialect == Dialect::kPostgres ? 1 : 0][static_cast<size_t>(id)];
}

const char* SqlName(Sql id) { return Statements().names[static_cast<size_t>(id)].c_str(); }

std::string Schema(Dialect dialect) {
  return ReplaceAll(kSchema, "{int}", dialect == Dialect::kPostgres ? "BIGINT" : "INTEGER") + RankSchema(dialect);
}

}  // namespace server
