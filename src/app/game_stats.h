#pragma once
// Counts what happened in a run for the summary: kills (the manager's score
// rising), player deaths, arrows nocked by the player and by bots, bots spawned,
// objects alive. Spawns and nocks come as the game tells them (MatchEvents);
// kills and deaths are read after every frame from the two objects that hold
// them, found once per scene load. Nothing scans the world.
#include <cstdint>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace app {

struct GameCounts {
  int64_t kills = 0;
  int64_t player_deaths = 0;
  int64_t player_arrows = 0;
  int64_t bot_arrows = 0;
  int64_t bots_spawned = 0;
  int64_t objects_peak = 0;
  int64_t objects_end = 0;
};

// The player's last death: how the match ended.
struct DeathInfo {
  bool dead = false;        // the player of the current scene has died
  std::string cause;        // "shot" (hit points gone) or "fell" (knocked off the stand)
  int score = 0;            // kills of the match
  double matchSeconds = 0;  // from the scene load to the death, simulated (scaled) time
};

class GameStats : public eng::Module {
 public:
  explicit GameStats(eng::World& world);
  int Order() const override { return 100; }
  void EndFrame() override;  // after destruction and any scene load
  const GameCounts& counts() const { return counts_; }
  const DeathInfo& death() const { return death_; }
  // Writes the counts, best score and coins into the run's summary counters.
  void Publish(struct RunSummary& summary) const;

 private:
  void NewScene(eng::World& w);

  GameCounts counts_;
  DeathInfo death_;
  int sceneLoad_ = -1;
  double sceneStart_ = 0;
  eng::Handle manager_;
  int lastScore_ = 0;
  eng::Handle player_;
  double matchStart_ = -1;  // scaled time of the first draw of this scene's match
  int notedScore_ = 0;      // the match score last handed to Games::NoteMatch
};

GameStats& InstallGameStats(eng::World& world);

}  // namespace app
