#pragma once
// Runs the program: settings and config, the world and its modules (renderer,
// input, UI, audio), the scenes, the frame loop, screenshots and the summary.
//
// A run is three steps, so a host that owns the loop (a browser calling back once
// per animation frame) drives the same code as the desktop loop in Run():
//   if (runner.Start()) while (runner.Frame()) {}
//   int status = runner.Finish();
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/fingerprint.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/summary.h"
#include "engine/input/input_script.h"
#include "engine/render/render_module.h"

namespace eng {
class World;
}  // namespace eng

namespace app {

// Extension points for code that drives a run (an autoplayer, a soak test). Each
// is optional; all run on the main thread.
struct RunHooks {
  std::function<void(eng::World&)> afterStart;                   // first scene built, before frame 0
  std::function<void(eng::World&, uint64_t frame)> beforeFrame;  // frame counts from 0
  std::function<void(eng::World&, uint64_t frame)> afterFrame;
  std::function<void(eng::World&)> beforeExit;  // fill counters here
};

class Runner {
 public:
  explicit Runner(Options options);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Who registers the scenes (default: the game's RegisterScenes).
  void SetSceneRegistrar(std::function<void(eng::World&)> registrar) { registrar_ = std::move(registrar); }
  void AddHooks(RunHooks hooks) { hooks_.push_back(std::move(hooks)); }
  // Runs from these settings in memory instead of the data folder (a lab's
  // player between matches). Nothing is read from or written to disk.
  void StartFrom(std::map<std::string, int> settings) {
    startSettings_ = std::move(settings);
    startFromGiven_ = true;
  }
  // Headless runs with no screenshot only: no renderer at all (a lab running
  // thousands of matches pays neither its start-up nor its memory).
  void DrawNothing() { drawNothing_ = true; }
  // Plays this replay (already checked) as a watched run: its own settings in
  // memory, no games service, a banner with `banner` and a way out.
  void WatchFrom(Replay replay, std::string banner);
  // A run downloaded from the board that the player asked to watch: this run has
  // ended for it; the program plays it next (true once, with the replay).
  bool TakeWatch(Replay* replay, std::string* banner);
  bool watching() const { return watchGiven_; }
  // The next runner of the program draws in this one's window: Finish hands the
  // window over instead of closing it (and SDL stays up); TakeDisplay gives it,
  // UseDisplay takes it before Start. On the web the canvas is the one window there
  // is: closing and making it again for each run left it black.
  void KeepDisplay() { keepDisplay_ = true; }
  eng::RenderModule::Display TakeDisplay() { return std::exchange(handover_, {}); }
  void UseDisplay(eng::RenderModule::Display display) { handover_ = display; }

  // The whole run; the process exit status: 0 done, 1 failed while running, 2 bad
  // input (command line, input script, scene name, no display). Messages go to
  // stderr, one line each.
  int Run();

  // Checks the paths, reads the input script, opens settings, builds the world and
  // its first scene. False when the run cannot start (Finish then says why in its status).
  bool Start();
  // Runs one frame; false once the run is over (frame limit, quit, nothing started).
  // Calling it again after false runs nothing.
  bool Frame();
  // Final screenshot, exit hooks, the world torn down, the summary written; the
  // exit status. Safe to call once after Start, whatever it returned.
  int Finish();

  uint64_t framesRun() const { return frame_; }
  RunSummary& summary() { return summary_; }
  const Options& options() const { return options_; }
  eng::World* world() { return world_.get(); }  // between Start and Finish

 private:
  bool CheckPaths(std::string* error);
  bool LoadReplayFile();
  void UseReplay();  // replay_ holds a checked replay: play it
  void OnWatch(const std::string& bytes, const std::string& name, int64_t score);
  float NextFrameSeconds(uint64_t n);
  void SaveRecording();
  bool BuildWorld();
  void BeginRecording(const std::string& scene);
  void ListenForDaily(eng::World& world);
  bool SwitchWorld();
  int DailyCoins() const;
  void AddCoins(int earned);
  bool Over() const;
  template <class Fn>
  void ForHooks(Fn&& fn);

  Options options_;
  std::function<void(eng::World&)> registrar_;
  std::vector<RunHooks> hooks_;
  RunSummary summary_;
  std::unique_ptr<eng::World> world_;
  eng::RenderModule* render_ = nullptr;
  eng::InputScript script_;  // read in Start, handed to the input module
  std::map<std::string, int> startSettings_;
  bool startFromGiven_ = false;
  bool drawNothing_ = false;
  Fingerprint fingerprint_;
  // --replay: the file, and where its frame times have got to.
  bool replaying_ = false;
  Replay replay_;  // its events move to replayEvents_ once loaded
  std::shared_ptr<const std::vector<ReplayEvent>> replayEvents_;
  size_t replayTime_ = 0;
  float replayDt_ = 0;
  // Watching: the run given to WatchFrom, or the one asked for from the board.
  bool watchGiven_ = false, watchAsked_ = false;
  std::string watchBanner_;
  Replay watchReplay_;
  // --record: what the run started from, and the recorder module of the world.
  Replay recording_;
  ReplayRecorder* recorder_ = nullptr;
  bool recordForService_ = false;  // recorded for the online games service, not for --record
  double dtCarry_ = 0;             // a window's frame time left over from rounding to tenths of a millisecond
  int status_ = 0;
  bool started_ = false;       // Start was called
  bool settingsOpen_ = false;  // the settings store is open: Finish closes it and writes the summary
  bool running_ = false;       // the first scene is built and frames may run
  bool finished_ = false;
  uint64_t frame_ = 0;  // frames run so far
  // The daily duel. It runs in a world of its own (a run of its own, recorded
  // from its first frame): the menu asks, the world is replaced after the frame.
  std::string today_;     // "YYYY-MM-DD", the UTC day the daily duel is for
  bool inDaily_ = false;  // the current world plays it
  int switchTo_ = 0;
  bool dailyOver_ =
      false;  // a headless --daily run's duel has ended: so has the run                     // after this frame: 1 start the daily duel, -1 leave it
  uint64_t worldFrom_ = 0;               // frame_ when the current world began
  eng::RenderModule::Display handover_;  // the window, between the world that ends and the next
  bool keepDisplay_ = false;
  uint64_t lastCounter_ = 0;
  double wallStart_ = 0;
};

// The whole program: parse the command line, then run.
int Main(int argc, char** argv);

}  // namespace app
