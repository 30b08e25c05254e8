/*
 * Reads the daily duel's day from the config and derives the board name from it, picks the
 * settings a duel may start with, and hands start and leave requests to whoever has registered
 * callbacks in the world.
 */
#include "game/match/daily.h"

#include "common/daily.h"
#include "engine/storage/config.h"
#include "game/match/names.h"

namespace game::Daily {

std::string Day() {
  const std::string day = eng::Config::Get(kConfigKey);
  common::Day d;
  // The day is checked by parsing the full board name, so a malformed value reads as an ordinary
  // run.
  if (day.empty() || !common::ParseDailyBoard(common::kDailyBoardPrefix + day, &d)) return "";
  return day;
}

std::string Board() {
  const std::string day = Day();
  // Tested first, since the bare prefix would otherwise pass for a board name.
  return day.empty() ? std::string() : common::kDailyBoardPrefix + day;
}

std::map<std::string, int> FixedStart(const std::map<std::string, int>& player) {
  std::map<std::string, int> start;
  // A switch the player has not stored stays absent rather than being written as 0.
  for (const char* key : {Keys::kHelpOnOff, Keys::kSoundOnOff, Keys::kFpsOnOff})
    if (auto it = player.find(key); it != player.end()) start[key] = it->second;
  return start;
}

bool RequestStart() {
  auto* r = eng::World::Current().GetModule<Requests>();
  // An empty std::function throws when called, so an unset callback is reported as nobody
  // listening.
  if (!r || !r->start) return false;
  r->start();
  return true;
}

bool RequestLeave() {
  auto* r = eng::World::Current().GetModule<Requests>();
  if (!r || !r->leave) return false;
  r->leave();
  return true;
}

}  // namespace game::Daily
