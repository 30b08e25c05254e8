#pragma once
// What a run reports at exit (--summary): written as one JSON object. Each world
// has its own, so worlds run side by side keep their counts apart:
//   app::SummaryOf(world).Count("door_taps");
// The runner fills frames, sim_seconds, wall_seconds, scene_loads, seed and scene.
#include <cstdint>
#include <map>
#include <string>

namespace eng {
class World;
}

namespace app {

struct RunSummary {
  uint64_t frames = 0;      // frames run
  double sim_seconds = 0;   // frame time handed to the game (unscaled), summed
  double wall_seconds = 0;  // real time from start to exit
  // sim_speed = sim_seconds / wall_seconds (0 before any wall time) is written
  // after wall_seconds: how many times faster than real time the run went.
  double SimSpeed() const { return wall_seconds > 0 ? sim_seconds / wall_seconds : 0; }
  int scene_loads = 0;                     // scenes built, the first one included
  uint64_t seed = 0;                       // the random seed of the run
  std::string scene;                       // the scene active at exit
  std::string fingerprint;                 // the state fingerprint (16 hex digits), written after scene when set
  std::map<std::string, double> counters;  // named counts of game events

  void Count(const std::string& name, double by = 1) { counters[name] += by; }
  void Reset() { *this = {}; }
  // One line: the fixed fields in order, then the counters sorted, all top level.
  // Whole numbers are written without a fraction, others to 6 significant digits,
  // NaN and infinity as null; text that is not UTF-8 has its bad bytes replaced.
  std::string ToJson() const;
};

// The summary of the run that drives `world`. A runner hands its own to the
// world it builds; a world with no runner (a test) gets one of its own.
RunSummary& SummaryOf(eng::World& world);
// Makes `summary` the one SummaryOf(world) returns (the runner, right after it
// builds the world). It must outlive the world.
void AttachSummary(eng::World& world, RunSummary* summary);

// Writes the summary to a path or, for "-", to standard output. False with a
// one-line `error` when the file cannot be written.
bool WriteSummary(const RunSummary& s, const std::string& pathOrDash, std::string* error);

}  // namespace app
