/*
 * Turns the settings a replay recorded into a verdict on its start. CheckStart sorts them into
 * coins, upgrade levels, best score and arrow kind, refusing an unknown key, then has WealthOf
 * price the coins and levels as one sum. The rule then decides what that sum and the arrow kind
 * are held against. The first failed check returns at once with its error text.
 */
#include "server/start_rule.h"

#include <cstring>

namespace server {

// As the game's shop sells them (scenes/setting_screen.cpp, game/shop/shop.h).
const UpgradeLine kUpgradeLines[6] = {
    {"hpPoint", "hp_point", 3, 30},
    {"staminaPoint", "stamina_point", 4, 20},
    {"staminaRePoint", "stamina_re_point", 25, 4},
    {"damagePoint", "damage_point", 5, 20},
    {"massPoint", "mass_point", 6, 10},
    {"helmetPoint", "helmet_point", 15, 5},
};

namespace {

// Best scores that unlock the arrow kinds 1 to 3 (game/shop/shop.h).
constexpr int64_t kArrowBest[4] = {0, 20, 25, 35};

// Settings that change nothing a score depends on.
bool IsHarmless(const std::string& key) { return key == "helpOnOff" || key == "soundOnOff" || key == "fpsOnOff"; }

}  // namespace

int64_t WealthOf(int64_t coins, const std::map<std::string, int64_t>& levels) {
  // Negative coins would otherwise cancel out the price of bought levels: -18 coins would hide
  // hpPoint level 3.
  if (coins < 0) return -1;
  int64_t wealth = coins;
  for (const UpgradeLine& line : kUpgradeLines) {
    auto it = levels.find(line.setting);
    const int64_t level = it == levels.end() ? 0 : it->second;
    if (level < 0 || level > line.top) return -1;
    // Sums the prices of levels 1 to level: hpPoint level 3 gives 3 * 3 * 4 / 2 = 18, which is 3 +
    // 6 + 9. The product of neighbouring levels is even, so the division is exact.
    wealth += line.basePrice * level * (level + 1) / 2;
  }
  return wealth;
}

Start CheckStart(const common::ReplayHeader& replay, StartRule rule, int64_t earned, int64_t verifiedBest) {
  Start s;
  std::map<std::string, int64_t> levels;
  // A setting the replay doesn't list counts as zero, as in a fresh start.
  int64_t coins = 0, arrow = 0;
  for (const common::ReplayHeader::Setting& setting : replay.settings) {
    int64_t v = 0;
    if (!common::SettingInt(replay, setting.key, &v))
      return s.error = "the replay's setting " + setting.key.substr(0, 40) + " is not a whole number", s;
    bool upgrade = false;
    for (const UpgradeLine& line : kUpgradeLines) upgrade |= setting.key == line.setting;
    if (upgrade)
      levels[setting.key] = v;
    else if (setting.key == "coin")
      coins = v;
    else if (setting.key == "scoreBest")
      s.best = v;
    else if (setting.key == "playerArrowSet")
      arrow = v;
    else if (!IsHarmless(setting.key))
      return s.error = "the replay starts from a setting this service does not know: " + setting.key.substr(0, 40), s;
  }
  s.wealth = WealthOf(coins, levels);
  if (s.wealth < 0) return s.error = "the replay starts from upgrade levels the shop does not sell", s;
  // The range tests must come first, since arrow indexes kArrowBest.
  if (arrow < 0 || arrow > 3 || kArrowBest[arrow] > s.best)
    return s.error = "the replay starts with an arrow kind its best has not unlocked", s;
  if (rule == StartRule::kFixed) {
    // WealthOf has refused negatives, so zero wealth means no coins and no levels.
    if (s.wealth != 0 || s.best != 0 || arrow != 0)
      return s.error = "this board takes only runs from the game's fresh start", s;
    return s;
  }
  // The recorded best only unlocks arrow kinds (a claim at or below it is refused
  // earlier), so the arrow kind is what the verified best must have unlocked.
  if (kArrowBest[arrow] > verifiedBest)
    return s.error = "the replay starts with an arrow kind this player's verified best has not unlocked", s;
  // Equality passes; with nothing earned, only a start worth 0 does.
  if (s.wealth > earned)
    return s.error = "the replay starts with coins and upgrades worth " + std::to_string(s.wealth) +
                     ", more than the " + std::to_string(earned) + " this player has earned in verified runs",
           s;
  return s;
}

}  // namespace server
