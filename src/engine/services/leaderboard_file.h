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
// A display name reduced to 1 to 24 of letters, digits, space, _ and -; "Player" if nothing is left.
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
  int badLines = 0;  // lines that are neither comments nor `board score player name`
};

}  // namespace eng
