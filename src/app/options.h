#pragma once
// The command line. Every flag is one entry of the table in options.cpp (name,
// arguments, help line, how it sets Options); parsing and --help both read it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;  // no window, no sound, fixed 1/60 s frames
  int64_t frames = -1;    // frames to run; -1: until the window is closed
  uint64_t seed = 0;
  bool seedGiven = false;    // else a fresh seed each run (reported in the summary)
  std::string dataDir;       // settings and config folder; "" = SDL's per-user folder
  std::string gamesService;  // --games-service: the games_service_url unless config.ini names one
  std::string scene = "MainScreen";
  bool sceneGiven = false;
  std::string inputFile;             // injected input script
  bool safeAreaGiven = false;        // --safe-area: the screen's insets, as a phone's notch and corners would set them
  float safeArea[4] = {0, 0, 0, 0};  // left, top, right, bottom, pixels
  std::string screenshot;            // PNG of the state after the last frame
  int screenshotEvery = 0;           // > 0: a PNG after every K frames ...
  std::string screenshotDir;         // ... into this folder
  std::string summary;               // JSON summary at exit: a path, or "-" for stdout
  bool autoplay = false;             // the built-in archer plays the player's side
  bool noSave = false;               // settings in memory only (autoplay without --data-dir too)
  int soakEvery = 0;                 // > 0: a --soak-report line after every K frames ...
  std::string soakReport;            // ... into this CSV file
  int width = 1280, height = 720;    // window (headless: screen) size in pixels
  bool sizeGiven = false;            // --size: a replay then plays its recorded screen scaled into this size
  bool fps = false;                  // frame-rate overlay on, whatever the setting says
  std::string recordFile;            // write a replay of the run here at exit
  std::string replayFile;            // play this replay: its seed, scene, settings, config and input
  bool daily = false;                // start in today's daily duel
  std::string today;                 // "YYYY-MM-DD": the UTC day taken as today ("" = the clock's, or TALLOW_TODAY)
  bool version = false;
  bool help = false;
};

struct Flag {
  std::string name;  // "--frames"
  std::string args;  // "N", "K DIR", "" for a switch
  std::string help;  // one line
  // Sets the option from its arguments; false with `error` (the why, one line) when a value is bad.
  std::function<bool(Options&, const std::vector<std::string>& args, std::string* error)> apply;
  size_t argCount() const;
};

const std::vector<Flag>& Flags();

// Parses argv[1..]. On failure returns false and `error` is one line naming the
// flag and what it expects.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);
std::string HelpText();
std::string VersionText();

}  // namespace app
