#pragma once
// The local games service's score table and its text form (leaderboards.ini beside
// settings.ini): a comment line, then one `board score player name` line per
// player and board, boards in name order, scores best first. Only each player's
// best score is kept. Pure data: no files, no threads.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Leaderboard and player ids: 1 to 64 of A-Z a-z 0-9 _ - . (they are words in the file).
bool IsValidServiceId(std::string_view id);
// A display name as valid UTF-8 of 1 to 24 characters (not bytes): control
// characters and bytes that are not UTF-8 are dropped, spaces at the ends trimmed,
// a longer name cut after its 24th character; direction overrides, tag
// characters and combining marks past two in a row dropped (engine/core/name_rules.h,
// the service refuses the same); "Player" if nothing visible is left.
constexpr size_t kMaxNameCharacters = 24;
std::string CleanPlayerName(std::string_view name);

struct LeaderboardEntry {
  std::string playerId;
  std::string name;
  int64_t score = 0;
  bool operator==(const LeaderboardEntry&) const = default;
};

class LeaderboardTable {
 public:
  // Keeps the better of the stored and the new score; true when the table changed.
  bool Submit(const std::string& board, const std::string& playerId, const std::string& name, int64_t score);
  // Best first; equal scores in player-id order.
  std::vector<LeaderboardEntry> Top(const std::string& board, size_t count) const;
  // 1-based rank of a player, 0 when absent.
  int RankOf(const std::string& board, const std::string& playerId) const;
  bool empty() const { return boards_.empty(); }

  std::string Format() const;
  struct Parsed;
  static Parsed Parse(std::string_view text);

 private:
  std::map<std::string, std::map<std::string, LeaderboardEntry>> boards_;
};

struct LeaderboardTable::Parsed {
  LeaderboardTable table;
  int badLines = 0;      // lines that are neither comments nor `board score player name`
  int mergedRows = 0;    // a second row of one player on one board (the better score kept)
  int changedNames = 0;  // names that CleanPlayerName changed (not UTF-8, too long, controls)
  // Writing the table back would lose or change something that was in the file.
  bool Lossy() const { return badLines > 0 || mergedRows > 0 || changedNames > 0; }
};

}  // namespace eng
