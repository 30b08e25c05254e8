#pragma once
// The balance lab: many autoplayed matches, each from a fresh start of the duel
// to the player's death, run on several cores at once (one process per job), one
// CSV row per match. With a progression strategy the built-in archer instead plays
// journeys: match after match, spending its coins in the shop between them.
//
// Rows depend only on the batch (seed, matches, strategy, starting settings),
// never on the number of jobs or shards: every match has its own seed, and a
// journey runs in one process from its first match to its last.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace app::lab {

// How the archer spends its coins between matches of a journey.
enum class Strategy { None, Cheapest, HpFirst, Balanced };
// Which unlocked arrow kind it takes into the next match.
enum class ArrowChoice { Newest, Random };

const std::vector<std::pair<std::string, Strategy>>& Strategies();  // name -> strategy
std::string NameOf(Strategy s);

struct Batch {
  uint64_t seed = 1;
  int matches = 100;  // plain: matches; progression: matches per journey
  int players = 4;    // progression: journeys
  bool progression = false;
  Strategy strategy = Strategy::None;
  ArrowChoice arrows = ArrowChoice::Newest;
  std::map<std::string, int> start;  // settings every match (or journey) starts from
  double maxMatchSeconds = 1800;     // a match still going after this ends as "timeout"
  // The units a batch splits into: matches, or journeys with progression.
  int Units() const { return progression ? players : matches; }
  int MatchesPerUnit() const { return progression ? matches : 1; }
};

struct Shard {
  int index = 0, count = 1;  // the index-th of count slices
  // Units [first, last) of `units`.
  int First(int units) const { return static_cast<int>(int64_t(units) * index / count); }
  int Last(int units) const { return static_cast<int>(int64_t(units) * (index + 1) / count); }
};

struct Row {
  int64_t id = 0;  // player * matches + match (plain: the match number)
  int player = 0, match = 0;
  uint64_t seed = 0;
  int arrow_kind = 0;
  int score = 0, kills = 0;
  int coins_earned = 0, coins_after = 0, score_best_after = 0;
  double seconds = 0;  // simulated, from the duel's start to the death
  uint64_t frames = 0;
  int player_arrows = 0, bot_arrows = 0, bots_spawned = 0;
  std::string cause;  // shot, fell, timeout
  double bot_hp = 0;  // the strongest living bot's hit points at the death
  int bots_alive = 0;
  // Upgrade levels the match was played with: hp, stamina, staminaRe, damage, mass, helmet.
  int lvl[6] = {};
  double journey_seconds = 0;  // simulated play time of the journey up to the end of this match
};

extern const char* const kCsvHeader;
std::string ToCsv(const Row& r);
bool FromCsv(const std::string& line, Row* out);

// The seed of a match, from the batch seed and where the match sits.
uint64_t MatchSeed(uint64_t batchSeed, int player, int match);

// Plays one match from `settings` (updated to the settings after it) and returns its row.
Row PlayMatch(const Batch& b, int player, int match, std::map<std::string, int>* settings);
// Spends coins and picks an arrow kind for the next match of a journey by the
// batch's strategy, through the game's own shop. `random` seeds the arrow pick.
void VisitShop(const Batch& b, uint64_t random, std::map<std::string, int>* settings);
// Runs one unit: a match, or a whole journey, calling `row` after every match.
void RunUnit(const Batch& b, int unit, const std::function<void(const Row&)>& row);

// The command line: `tallowmoor-lab [options]`, or `tallowmoor-lab --merge DIR... --out DIR`.
int Main(int argc, char** argv);

}  // namespace app::lab
