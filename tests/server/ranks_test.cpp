// Own ranks come from the per-score counts, not from counting rows: they must be
// exactly what counting the rows ranked before a player gives (best first, ties
// in player-id order), on boards full of ties, after writes from several
// connections and processes at once, and on a database from before the counts.
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <thread>

#include "server/statements.h"
#include "server/store.h"
#include "server_fixture.h"

namespace servertest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Plain SQL on the test's database, beside the service's own connections.
class RawDb {
 public:
  explicit RawDb(const std::string& db) {
    if (db.rfind("postgresql://", 0) == 0) {
      pg_ = PQconnectdb(db.c_str());
      if (PQstatus(pg_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(pg_));
    } else if (sqlite3_open(db.c_str(), &lite_) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + db);
    }
    if (lite_) sqlite3_busy_timeout(lite_, 10000);
  }
  ~RawDb() {
    if (pg_) PQfinish(pg_);
    if (lite_) sqlite3_close(lite_);
  }
  bool postgres() const { return pg_ != nullptr; }

  // Every row of the answer, values as text ("" for NULL); one statement.
  Rows Query(const std::string& sql) {
    Rows out;
    if (pg_) {
      PGresult* r = PQexec(pg_, sql.c_str());
      const auto st = PQresultStatus(r);
      EXPECT_TRUE(st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) << PQerrorMessage(pg_) << sql;
      for (int i = 0; i < PQntuples(r); ++i) {
        out.emplace_back();
        for (int j = 0; j < PQnfields(r); ++j) out.back().push_back(PQgetvalue(r, i, j));
      }
      PQclear(r);
      return out;
    }
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(lite_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(lite_) << sql;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      out.emplace_back();
      for (int j = 0; j < sqlite3_column_count(s); ++j) {
        const unsigned char* t = sqlite3_column_text(s, j);
        out.back().push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
    }
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(lite_) << sql;
    sqlite3_finalize(s);
    return out;
  }

 private:
  PGconn* pg_ = nullptr;
  sqlite3* lite_ = nullptr;
};

// (player id, rank) of every ranked entry, counted row by row as the board
// always was: one more than the entries with a higher score, or the same score
// and a smaller player id.
Rows CountedRanks(RawDb& db, const std::string& board, const char* col) {
  const std::string c = col;
  return db.Query("SELECT s.player_id, 1 + (SELECT COUNT(*) FROM scores t WHERE t.board = s.board AND t." + c +
                  " IS NOT NULL AND (t." + c + " > s." + c + " OR (t." + c + " = s." + c +
                  " AND t.player_id < s.player_id))) FROM scores s WHERE s.board = '" + board + "' AND s." + c +
                  " IS NOT NULL ORDER BY s.player_id");
}

// Every rank the store answers on `board` against the counted one; the
// mismatches (at most a few) in a readable form.
std::string RankMismatches(server::Store& store, RawDb& db, const std::string& board) {
  std::string bad;
  int shown = 0, ranked = 0;
  for (int verified = 0; verified < 2; ++verified) {
    const std::vector<server::BoardEntry> all = store.Top(board, 100000, verified == 1);
    for (const auto& row : CountedRanks(db, board, verified ? "verified" : "score")) {
      ++ranked;
      std::optional<server::BoardEntry> own = store.Own(board, row[0], verified == 1);
      const std::string got = own ? std::to_string(own->rank) : "none";
      if (got != row[1] && shown++ < 5)
        bad += board + (verified ? " verified " : " ") + row[0] + ": " + got + " instead of " + row[1] + "\n";
      if (!own || got != row[1] || ranked % 5) continue;
      // Its neighbours: the two entries either side of it on the whole board.
      std::string want, have;
      for (int64_t r = std::max<int64_t>(1, own->rank - 2); r <= std::min<int64_t>(all.size(), own->rank + 2); ++r)
        want +=
            std::to_string(all[static_cast<size_t>(r - 1)].rank) + " " + all[static_cast<size_t>(r - 1)].playerId + ",";
      for (const server::BoardEntry& e : store.Neighbours(board, *own, 2, verified == 1))
        have += std::to_string(e.rank) + " " + e.playerId + ",";
      if (have != want && shown++ < 5)
        bad += board + " neighbours of " + row[0] + ": " + have + " instead of " + want + "\n";
    }
  }
  if (ranked == 0) bad += board + ": nothing ranked\n";
  return bad;
}

// The stored counts (non-zero) against the counts of the rows themselves.
void ExpectCountsMatchRows(RawDb& db) {
  const char* derived =
      "SELECT board, col, depth, score, prefix, SUM(1) FROM ("
      "SELECT s.board, 0 AS col, k.depth, s.score, substr(s.player_id, 1, k.depth) AS prefix FROM scores s "
      "CROSS JOIN (SELECT 0 AS depth UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) k "
      "UNION ALL SELECT s.board, 1, k.depth, s.verified, substr(s.player_id, 1, k.depth) FROM scores s "
      "CROSS JOIN (SELECT 0 AS depth UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) k "
      "WHERE s.verified IS NOT NULL) x GROUP BY board, col, depth, score, prefix "
      "ORDER BY board, col, depth, score, prefix";
  const Rows want = db.Query(derived);
  const Rows got = db.Query(
      "SELECT board, col, depth, score, prefix, n FROM rank_counts WHERE n <> 0 "
      "ORDER BY board, col, depth, score, prefix");
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the stored counts differ from the rows'";
}

std::string HexId(std::mt19937& rng, const std::string& prefix = "") {
  std::string id = prefix;
  while (id.size() < 32) id += "0123456789abcdef"[rng() % 16];
  return id;
}

class StoreRanks : public ::testing::TestWithParam<std::string> {
 protected:
  std::string NewDb() {
    if (GetParam() != "postgresql") return scratch_ / "ranks.sqlite";
    Postgres& pg = Postgres::Get();
    if (!pg.ok()) throw std::runtime_error("PostgreSQL did not start: " + pg.why());
    return pg.NewDatabase();
  }
  testsupport::ScratchDir scratch_{"tallow-ranks"};
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreRanks, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A board of ties (most bests are 10 or 11), ids that share one to four leading
// digits with others, bests raised by later reports and verified bests set
// directly in the table: every own rank is the counted one. Then the counts are
// taken away as in a database from before them, the rows change, and the next
// start counts them again.
TEST_P(StoreRanks, OwnRanksEqualTheCountedRanksOnABoardOfTies) {
  const std::string db = NewDb();
  std::mt19937 rng(23);
  std::vector<std::string> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(HexId(rng));
  for (const char* shared : {"a", "a7", "a7c", "a7c1", "a7c19", "0000", "ffff"})
    for (int i = 0; i < 12; ++i) ids.push_back(HexId(rng, shared));
  ids.push_back(std::string(32, '0'));
  ids.push_back(std::string(32, 'f'));
  const std::string boards[] = {"day-a", "day-b"};
  const auto score = [&rng] {
    return rng() % 10 < 7 ? 10 + static_cast<int>(rng() % 2) : static_cast<int>(rng() % 21);
  };
  {
    auto factory = server::MakeStoreFactory(db, false);
    auto store = factory->Open();
    int reportNo = 0;
    for (const std::string& id : ids) {
      store->CreatePlayer(id, "hash", "P" + id.substr(0, 4), 1);
      for (int k = 0; k < 3; ++k) {
        server::ReportInput in;
        in.playerId = id;
        in.reportId = "r" + std::to_string(++reportNo);
        in.board = boards[rng() % 2];
        in.score = score();
        in.now = 1;
        store->Report(in);
      }
    }
    RawDb raw(db);
    // Verified bests, some a point under the best, some missing.
    raw.Query(
        "UPDATE scores SET verified = score - (CASE WHEN substr(player_id, 32, 1) < '4' THEN 1 ELSE 0 END) "
        "WHERE substr(player_id, 31, 1) < 'c'");
    raw.Query("DELETE FROM scores WHERE substr(player_id, 30, 1) = '7'");
    // Many rows in one statement, as a bulk load writes them.
    raw.Query(
        "INSERT INTO scores(board, player_id, score, verified) SELECT 'day-d', player_id, score, verified "
        "FROM scores WHERE board = 'day-b'");
    for (const char* b : {"day-a", "day-b", "day-d"}) EXPECT_EQ(RankMismatches(*store, raw, b), "");
    ExpectCountsMatchRows(raw);
    // As before the counts existed.
    if (raw.postgres())
      raw.Query(
          "DROP FUNCTION rank_counts_follow() CASCADE; DROP FUNCTION rank_counts_insert() CASCADE; DROP TABLE "
          "rank_counts");
    else
      for (const char* sql : {"DROP TRIGGER scores_counted_insert", "DROP TRIGGER scores_counted_update",
                              "DROP TRIGGER scores_counted_delete", "DROP TABLE rank_counts"})
        raw.Query(sql);
    raw.Query("UPDATE scores SET score = score + 1 WHERE substr(player_id, 29, 1) < '8'");
    raw.Query(
        "INSERT INTO scores(board, player_id, score) SELECT 'day-c', player_id, score FROM scores "
        "WHERE board = 'day-a'");
  }
  auto factory = server::MakeStoreFactory(db, false);
  auto store = factory->Open();
  RawDb raw(db);
  for (const char* b : {"day-a", "day-b", "day-c"}) EXPECT_EQ(RankMismatches(*store, raw, b), "");
  ExpectCountsMatchRows(raw);
  // And they follow writes again after that start.
  raw.Query("UPDATE scores SET score = 11 WHERE board = 'day-c' AND score < 11");
  EXPECT_EQ(RankMismatches(*store, raw, "day-c"), "");
  ExpectCountsMatchRows(raw);
}

class ConcurrentRanks : public BackendTest {};

INSTANTIATE_TEST_SUITE_P(Backends, ConcurrentRanks, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Three server processes on one database take reports for the same players from
// twelve connections at once (a player's best raised through two processes at
// the same moment included): no count is lost or counted twice.
TEST_P(ConcurrentRanks, CountsStayExactUnderWritersInSeveralProcesses) {
  ServerProcess* servers[] = {&Start(), &Another(), &Another()};
  auto c = servers[0]->Client();
  std::vector<Player> players;
  for (int i = 0; i < 24; ++i) players.push_back(NewPlayer(*c));
  const std::string path = "/v1/leaderboards/CgkIlocal000EAIQAQ/scores";
  std::atomic<int> failed{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 12; ++t)
    ts.emplace_back([&, t] {
      auto client = servers[t % 3]->Client();
      std::mt19937 rng(static_cast<unsigned>(t) + 1);
      for (int k = 0; k < 60; ++k) {
        const Player& p = players[rng() % players.size()];
        const int score = k / 4 + static_cast<int>(rng() % 3);  // rising, with many ties
        const json body = {{"score", score},
                           {"report_id", "t" + std::to_string(t) + "k" + std::to_string(k)},
                           {"kills", score},
                           {"match_seconds", 600}};
        auto r = client->Post(path.c_str(), p.Auth(), body.dump(), "application/json");
        if (!r || r->status != 200) ++failed;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(failed.load(), 0);
  RawDb raw(db_);
  ExpectCountsMatchRows(raw);
  auto factory = server::MakeStoreFactory(db_, false);
  auto store = factory->Open();
  EXPECT_EQ(RankMismatches(*store, raw, "CgkIlocal000EAIQAQ"), "");
}

// SQLite's plans for a board read: no statement sorts in a temporary B-tree (each
// one costs a fresh page cache, allocated and released on every read), and the
// rank's counts come from an index holding them (not a lookup in the table for
// each of a few hundred counts).
TEST(SqliteBoardPlans, BoardReadsSortNothingAndRanksReadTheCountsFromAnIndexAlone) {
  testsupport::ScratchDir scratch("tallow-plans");
  const std::string db = scratch / "plans.sqlite";
  server::MakeStoreFactory(db, false);  // the schema, as a server makes it
  RawDb raw(db);
  for (server::Sql plain : {server::Sql::kTop, server::Sql::kOwn, server::Sql::kAboveTie, server::Sql::kAboveNext,
                            server::Sql::kBelowTie, server::Sql::kBelowNext})
    for (bool verified : {false, true}) {
      const server::Sql id = server::Board(plain, verified);
      std::string plan;
      for (const auto& row : raw.Query("EXPLAIN QUERY PLAN " + server::SqlText(id, server::Dialect::kSqlite)))
        plan += row.back() + "\n";
      SCOPED_TRACE(std::string(server::SqlName(id)) + ":\n" + plan);
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos);
      if (plain != server::Sql::kOwn) continue;
      size_t counts = 0, covered = 0;
      for (size_t at = plan.find("SEARCH c "); at != std::string::npos; at = plan.find("SEARCH c ", at + 1)) {
        ++counts;
        if (plan.compare(at, 41, "SEARCH c USING COVERING INDEX rank_counts") == 0) ++covered;
      }
      EXPECT_EQ(counts, 5u);
      EXPECT_EQ(covered, 5u);
    }
}

}  // namespace
}  // namespace servertest
