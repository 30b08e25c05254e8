#pragma once
// Counts what happened in a run for the summary, by watching the world after
// every frame: kills (the manager's score rising), player deaths, arrows nocked
// by the player and by bots, bots spawned, objects alive. The game knows nothing
// of it; it only reads public state.
#include <cstdint>
#include <map>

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

class GameStats : public eng::Module {
 public:
  int Order() const override { return 100; }
  void EndFrame() override;  // after destruction and any scene load
  const GameCounts& counts() const { return counts_; }
  // Writes the counts, best score and coins into the run's summary counters.
  void Publish(struct RunSummary& summary) const;

 private:
  struct Key {
    uint32_t index, gen;
    bool operator<(const Key& o) const { return index != o.index ? index < o.index : gen < o.gen; }
  };
  static Key KeyOf(eng::Handle h) { return {h.index, h.gen}; }
  void NewScene(eng::World& w);

  GameCounts counts_;
  int sceneLoad_ = -1;
  eng::Handle manager_;
  int lastScore_ = 0;
  eng::Handle player_;
  bool playerDead_ = false;
  double matchStart_ = -1;  // scaled time of the first draw of this scene's match
  int notedScore_ = 0;      // the match score last handed to Games::NoteMatch
  eng::Handle playerArrow_;
  std::map<Key, eng::Handle> botBows_;  // bot root -> its bow's current arrow
  bool firstScan_ = true;
};

GameStats& InstallGameStats(eng::World& world);

}  // namespace app
