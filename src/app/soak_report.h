#pragma once
// --soak-report K PATH: every K frames one CSV line of how the run holds up over
// time: frame, simulated and wall seconds, resident memory (from /proc/self/statm),
// live objects and components, Box2D bodies, scene loads so far, and why the line
// was written ("start", "every", "load" right after a scene load, "exit"). Right
// after a load a duel is back to its opening state, so those lines should match
// each other all run long; anything that creeps up there is a leak. Lines are
// flushed as they are written, so a run that is killed keeps every sample.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/runner.h"

namespace app {

// Resident set size of this process in KiB; -1 where /proc/self/statm cannot be read.
long ResidentKb();

class SoakReport {
 public:
  static constexpr const char* kHeader =
      "frame,sim_seconds,wall_seconds,rss_kb,objects,components,bodies,scene_loads,reason";

  ~SoakReport();
  // Opens PATH for writing and writes the header; false with a one-line `error`.
  bool Open(const std::string& path, std::string* error);
  // Hooks that sample after every `every` frames and once more at exit.
  RunHooks Hooks(int every);
  // Closes the file; false with a one-line `error` when any line failed to write.
  bool Close(std::string* error);

 private:
  void Sample(eng::World& world, uint64_t frames, const char* reason);

  std::FILE* file_ = nullptr;
  std::string path_;
  bool writeFailed_ = false;
  int writeError_ = 0;
  uint64_t lastSampled_ = UINT64_MAX;
  int lastLoads_ = 0;
  uint64_t lastFrames_ = 0;  // frames run so far, for the exit line
  double wallStart_ = 0;
};

}  // namespace app
