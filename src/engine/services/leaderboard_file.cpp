/*
 * Keeps one best score per player and board in memory and converts that table to and from lines of
 * text. Submit is the one way to add or change an entry, for new scores and for rows read by Parse
 * alike, so ids are checked and names cleaned on both paths. No ranking is stored: Top, RankOf and
 * Format sort a board afresh through Sorted. Parse skips lines it cannot use and counts them, and
 * the rest of the file still loads.
 */
#include "engine/services/leaderboard_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <utility>

#include "engine/core/name_rules.h"
#include "engine/core/printable.h"

namespace eng {
namespace {

// isalnum is undefined for negative values, which a plain char holding a byte of 0x80 or more can
// be, hence the cast.
bool IdChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// Next space-separated word of `rest`; the rest moves past it.
std::string_view NextWord(std::string_view& rest) {
  size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  size_t end = rest.find(' ');
  std::string_view word = rest.substr(0, end);
  // Just one space after the word is consumed, so for "top 20 ab  Jo" the third call leaves " Jo"
  // and the extra space belongs to the name.
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return word;
}

std::vector<LeaderboardEntry> Sorted(const std::map<std::string, LeaderboardEntry>& players) {
  std::vector<LeaderboardEntry> out;
  out.reserve(players.size());
  for (const auto& [id, e] : players) out.push_back(e);
  // The map yields entries in id order and the stable sort keeps that order among equal scores.
  std::stable_sort(out.begin(), out.end(),
                   [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
  return out;
}

}  // namespace

bool IsValidServiceId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), IdChar);
}

std::string CleanPlayerName(std::string_view name) {
  std::string out;
  size_t characters = 0;
  int marks = 0;  // combining marks in a row
  bool visible = false;
  // The limit counts characters kept, so dropped ones use none of the 24 places, while a kept
  // combining mark uses one.
  while (!name.empty() && characters < kMaxNameCharacters) {
    size_t length = Utf8SequenceLength(name);
    if (length == 0) {  // not UTF-8: the byte is dropped
      name.remove_prefix(1);
      continue;
    }
    const unsigned char b0 = static_cast<unsigned char>(name[0]);
    // Besides the ASCII controls this catches U+0080 to U+009F, which UTF-8 writes as C2 80 to C2
    // 9F.
    const bool control = (length == 1 && (b0 < 0x20 || b0 == 0x7F)) ||
                         (length == 2 && b0 == 0xC2 && static_cast<unsigned char>(name[1]) < 0xA0);
    // A control character could end the line in the file or steer a terminal;
    // a direction override or tag character would reorder or hide the names
    // around it, and a stack of combining marks draws over them.
    const uint32_t cp = names::DecodeUtf8(name, length);
    // A dropped mark still raises the count, so a long stack loses everything past the limit until
    // another character resets it.
    marks = names::IsCombiningMark(cp) ? marks + 1 : 0;
    if (!control && !names::IsReordering(cp) && marks <= names::kMaxMarksInARow && !(out.empty() && b0 == ' ')) {
      out.append(name.substr(0, length));
      ++characters;
      if (!names::IsSpace(cp) && !names::IsInvisible(cp) && !names::IsCombiningMark(cp)) visible = true;
    }
    name.remove_prefix(length);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Only spaces, invisible characters or marks: nothing would show on the board.
  return visible ? out : "Player";
}

bool LeaderboardTable::Submit(const std::string& board, const std::string& playerId, const std::string& name,
                              int64_t score) {
  // Checked before boards_[board], which would otherwise create an empty board for a refused id.
  if (!IsValidServiceId(board) || !IsValidServiceId(playerId)) return false;
  const std::string clean = CleanPlayerName(name);
  auto& players = boards_[board];
  auto it = players.find(playerId);
  if (it == players.end()) {
    players[playerId] = LeaderboardEntry{playerId, clean, score};
    return true;
  }
  bool changed = false;
  // Score and name are judged apart: after 20 as "Ann", a report of 15 as "Bea" keeps the 20,
  // changes the name and returns true.
  if (score > it->second.score) {
    it->second.score = score;
    changed = true;
  }
  if (it->second.name != clean) {
    it->second.name = clean;
    changed = true;
  }
  return changed;
}

std::vector<LeaderboardEntry> LeaderboardTable::Top(const std::string& board, size_t count) const {
  auto it = boards_.find(board);
  if (it == boards_.end()) return {};
  std::vector<LeaderboardEntry> all = Sorted(it->second);
  // The guard keeps resize from padding a short list with blank entries.
  if (all.size() > count) all.resize(count);
  return all;
}

// Equal scores get separate ranks: 30, 20 and 20 rank 1, 2 and 3, matching the positions in Top.
int LeaderboardTable::RankOf(const std::string& board, const std::string& playerId) const {
  auto it = boards_.find(board);
  if (it == boards_.end()) return 0;
  std::vector<LeaderboardEntry> all = Sorted(it->second);
  for (size_t k = 0; k < all.size(); ++k)
    if (all[k].playerId == playerId) return static_cast<int>(k) + 1;
  return 0;
}

// The name stands last because it may contain spaces, which ids cannot; CleanPlayerName has
// removed line breaks, so an entry stays on one line.
std::string LeaderboardTable::Format() const {
  std::string out = "# Local leaderboards: board score player name (best score per player, best first)\n";
  for (const auto& [board, players] : boards_) {
    for (const LeaderboardEntry& e : Sorted(players))
      out += board + " " + std::to_string(e.score) + " " + e.playerId + " " + e.name + "\n";
  }
  return out;
}

LeaderboardTable::Parsed LeaderboardTable::Parse(std::string_view text) {
  Parsed parsed;
  std::set<std::pair<std::string, std::string>> seen;  // (board, player) rows so far
  // A UTF-8 byte order mark would otherwise stick to the first line and hide its '#' or spoil its
  // board id.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos || line.front() == '#') continue;
    std::string_view rest = line;
    // Declarators in one declaration are evaluated left to right, so the three calls take the
    // words in file order.
    std::string_view board = NextWord(rest), scoreText = NextWord(rest), player = NextWord(rest);
    int64_t score = 0;
    auto [ptr, ec] = std::from_chars(scoreText.data(), scoreText.data() + scoreText.size(), score);
    // The whole word must be a number that fits: "20x" stops ptr early and an overflow sets ec,
    // and both make a bad line.
    const bool scoreOk = !scoreText.empty() && ec == std::errc() && ptr == scoreText.data() + scoreText.size();
    const bool clean = std::none_of(rest.begin(), rest.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
    if (!scoreOk || !clean || !IsValidServiceId(board) || !IsValidServiceId(player)) {
      ++parsed.badLines;
      continue;
    }
    // Rows that do not come back exactly as written are counted, so the caller can
    // keep the file as it was before writing the table over it.
    if (!seen.insert({std::string(board), std::string(player)}).second) ++parsed.mergedRows;
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    // Trailing spaces are already off and do not count as a change; a missing name turns into
    // "Player" and does.
    if (CleanPlayerName(rest) != rest) ++parsed.changedNames;
    parsed.table.Submit(std::string(board), std::string(player), std::string(rest), score);
  }
  return parsed;
}

}  // namespace eng
