#pragma once
// Which start a verified score may come from. The replayer applies every
// setting a replay recorded, so a replay that starts with bought upgrades must
// start from what its player could have bought: the coins and upgrade levels of
// the start, valued at the shop's prices, may not exceed the wealth the service
// has seen that player earn in runs it replayed itself (a first verified run
// starts from nothing). A board with a fixed start takes only replays that start
// from the game's fresh state. Pure functions; the service holds the figures.
#include <cstdint>
#include <map>
#include <string>

#include "common/replay_header.h"

namespace server {

enum class StartRule { kEarned, kFixed };

struct Start {
  std::string error;   // "" when the start may be verified
  int64_t wealth = 0;  // coins plus the shop value of the upgrade levels
  int64_t best = 0;    // the best score the run started from
};

// Checks the recorded settings of a replay. `earned`: the wealth the service has
// seen this player earn; `verifiedBest`: the player's verified best on the board.
Start CheckStart(const common::ReplayHeader& replay, StartRule rule, int64_t earned, int64_t verifiedBest);

// Coins plus the shop value of these levels (keys as the game's settings name
// them); -1 when a level is negative or above its line's top.
int64_t WealthOf(int64_t coins, const std::map<std::string, int64_t>& levels);

// The upgrade lines (the game's settings keys) and what the summary of a run
// calls the same level at its end.
struct UpgradeLine {
  const char* setting;
  const char* summaryKey;
  int64_t basePrice;  // level n costs basePrice x n
  int64_t top;        // the highest level the shop sells
};
extern const UpgradeLine kUpgradeLines[6];

}  // namespace server
