#pragma once
// Runs the program: settings and config, the world and its modules (renderer,
// input, UI, audio), the scenes, the frame loop, screenshots and the summary.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/options.h"

namespace eng {
class World;
}

namespace app {

// Extension points for code that drives a run (an autoplayer, a soak test). Each
// is optional; all run on the main thread.
struct RunHooks {
  std::function<void(eng::World&)> afterStart;                    // first scene built, before frame 0
  std::function<void(eng::World&, uint64_t frame)> beforeFrame;   // frame counts from 0
  std::function<void(eng::World&, uint64_t frame)> afterFrame;
  std::function<void(eng::World&)> beforeExit;                    // fill counters here
};

class Runner {
 public:
  explicit Runner(Options options);
  // Who registers the scenes (default: the game's RegisterScenes).
  void SetSceneRegistrar(std::function<void(eng::World&)> registrar) { registrar_ = std::move(registrar); }
  void AddHooks(RunHooks hooks) { hooks_.push_back(std::move(hooks)); }
  // The process exit status: 0 done, 1 failed while running, 2 bad input (command
  // line, input script, scene name, no display). Messages go to stderr, one line each.
  int Run();

 private:
  bool Prepare(std::string* error);  // checks paths and loads the input script
  template <class Fn>
  void ForHooks(Fn&& fn);

  Options options_;
  std::function<void(eng::World&)> registrar_;
  std::vector<RunHooks> hooks_;
};

// The whole program: parse the command line, then run.
int Main(int argc, char** argv);

}  // namespace app
