#pragma once
// The daily duel: everyone plays the same seed on a UTC day, from a fixed start
// no shop purchase changes, for that day's board ("daily-YYYY-MM-DD").
//
// A daily duel is a run of its own: the program builds a fresh world with the
// day's seed and a memory-only store holding the fixed start, and records it
// from its first frame, so the games service can replay the whole file. The
// day travels as the config value `daily=YYYY-MM-DD`, which a replay restores
// with the rest of its config: a replayed daily duel plays as one, and the
// service reads the day (so the seed and the board) from the same line.
#include <functional>
#include <map>
#include <string>

#include "engine/core/world.h"

namespace game::Daily {

inline constexpr const char* kConfigKey = "daily";

// The day this world's duel is for ("YYYY-MM-DD"), "" in an ordinary run (or a
// config value that is not a real day).
std::string Day();
inline bool Active() { return !Day().empty(); }
// "daily-YYYY-MM-DD" of Day(), "" in an ordinary run.
std::string Board();

// The settings a daily duel starts from: the game's fresh start (no coins, no
// upgrades, no best, plain arrows), with only the player's switches that change
// nothing of the duel (help, sound, frame-rate overlay).
std::map<std::string, int> FixedStart(const std::map<std::string, int>& player);

// What the program tells the world it runs a daily duel in (kept by the world).
struct Run : eng::Module {
  int dayBest = -1;  // the best this device has played today before this duel; -1 none
};

// The program listens here for the menu's requests; a world nobody listens to
// (a lab's, a replay's) ignores them.
struct Requests : eng::Module {
  std::function<void()> start;  // play today's daily duel (after this frame)
  std::function<void()> leave;  // back to the player's own game (after this frame)
};
// True when someone listened (the request is then carried out after this frame).
bool RequestStart();
bool RequestLeave();

}  // namespace game::Daily
