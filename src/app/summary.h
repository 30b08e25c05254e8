#pragma once
// What a run reports at exit (--summary): written as one JSON object. Engine-free,
// so game code and tools can bump counters with nothing more than this header:
//   app::Summary().Count("kills");
//   app::Summary().counters["best_score"] = 12;
// The runner fills frames, sim_seconds, wall_seconds and scene_loads.
#include <cstdint>
#include <map>
#include <string>

namespace app {

struct Summary {
  uint64_t frames = 0;         // frames run
  double sim_seconds = 0;      // frame time handed to the game (unscaled), summed
  double wall_seconds = 0;     // real time from start to exit
  // sim_speed = sim_seconds / wall_seconds (0 before any wall time) is written
  // after wall_seconds: how many times faster than real time the run went.
  double SimSpeed() const { return wall_seconds > 0 ? sim_seconds / wall_seconds : 0; }
  int scene_loads = 0;         // scenes built, the first one included
  uint64_t seed = 0;           // the random seed of the run
  std::string scene;           // the scene active at exit
  std::map<std::string, double> counters;  // named counts of game events

  void Count(const std::string& name, double by = 1) { counters[name] += by; }
  void Reset() { *this = {}; }
  std::string ToJson() const;  // one line: the fixed fields in order, then the counters sorted, all top level
};

// The run's one summary.
struct Summary& Summary();

// Writes the summary to a path or, for "-", to standard output. False with a
// one-line `error` when the file cannot be written.
bool WriteSummary(const struct Summary& s, const std::string& pathOrDash, std::string* error);

}  // namespace app
