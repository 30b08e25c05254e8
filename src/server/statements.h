#pragma once
// Every SQL statement of the service, written once for both stores: `?N`
// placeholders (rewritten to PostgreSQL's `$N` when it prepares them) and one
// schema whose only difference is the width of its integers. A board query is
// written once with the ranked column as its parameter (the best score, or the
// verified best), so the plain and the verified board cannot drift apart.
#include <cstdint>
#include <string>
#include <variant>

namespace server {

enum class Dialect { kSqlite, kPostgres };

enum class Sql {
  kCreatePlayer,
  kSecretHash,
  kDropSessions,
  kCreateSession,
  kSessionPlayer,
  kSetName,
  kInsertReport,
  kOldReport,
  kRaiseBest,
  kReportOnce,  // PostgreSQL only: a whole report in one statement (SQLite has no writes in WITH)
  kBestOf,
  kMarkReport,
  kMarkScore,
  kReportState,
  kClaimReplay,
  kReplayOwner,
  kEarned,
  kAddEarned,
  kJobOf,
  kSupersede,
  kQueueJob,
  kOtherJobs,
  kDropJob,
  kClaimJob,
  kKeepReplay,
  kReplayOf,
  kOldDailyBoards,
  kDropBoardReplays,
  kPing,
  kCapSessions,
  kProbeWrite,
  kPeekToken,
  kTakeToken,
  kSweepTokens,
  // Board queries: one text each, ranked by the best (kTop) or by the verified
  // best (kTop + 1, see Board()).
  kTop,
  kTopVerified,
  kOwn,
  kOwnVerified,
  kAbove,
  kAboveVerified,
  kBelow,
  kBelowVerified,
  // SQLite's neighbours: each side as two plain index walks run one after the
  // other (see the store), the same rows as kAbove / kBelow.
  kAboveTie,
  kAboveTieVerified,
  kAboveNext,
  kAboveNextVerified,
  kBelowTie,
  kBelowTieVerified,
  kBelowNext,
  kBelowNextVerified,
  kCount
};

// The board query `plain` (kTop, kOwn, kAbove, kBelow, ...) on the chosen column.
inline Sql Board(Sql plain, bool verified) { return verified ? static_cast<Sql>(static_cast<int>(plain) + 1) : plain; }

// A bound value: text, a whole number or a real one.
using Param = std::variant<std::string, int64_t, double>;

// The statement's text for the dialect (placeholders already rewritten), and a
// stable name to prepare it under.
const std::string& SqlText(Sql id, Dialect dialect);
const char* SqlName(Sql id);
// CREATE TABLE / INDEX IF NOT EXISTS for every table.
std::string Schema(Dialect dialect);
// `?N` -> `$N` outside quoted text.
std::string ToDollarPlaceholders(const std::string& sql);

}  // namespace server
