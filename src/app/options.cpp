/*
 * Turns the words of a command line into an Options value, and builds the help and version texts.
 * ParseOptions walks the words from left to right, looks each one up in the table behind Flags(),
 * gathers as many values as argCount() asks for and hands them to that entry's apply, which checks
 * and stores them. An apply gives only the reason for a refusal; ParseOptions puts the flag's name
 * in front of it. The settings collect in a local Options, so the caller's object changes only
 * when the whole line is good.
 */
#include "app/options.h"

#include "common/daily.h"
#include "engine/platform/platform.h"
#include "engine/services/games_http.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#ifndef TALLOW_VERSION
// A build that defines no version reports itself as "tallowmoor dev".
#define TALLOW_VERSION "dev"
#endif

namespace app {
namespace {

// Digits only, tested before strtoull sees the text: strtoull alone would skip leading spaces and
// turn "-1" into a huge number. *out is written only on success, so a caller's default survives a
// bad value.
bool WholeNumber(const std::string& s, uint64_t max, uint64_t* out) {
  // UINT64_MAX, 18446744073709551615, has 20 digits. A longer text is refused even when the extra
  // digits are leading zeros.
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // strtoull sets errno on overflow but does not clear it on success, so a value left by an
  // earlier call would make a good number fail.
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  // Both tests are needed: 99999999999999999999 overflows to the largest value, which a max of
  // UINT64_MAX would let through.
  if (errno != 0 || v > max) return false;
  *out = v;
  return true;
}

// Callers pass an assignment as v, so the option is already set when the test runs. That does no
// harm, because ParseOptions drops its local Options when an apply fails. An empty value can come
// from "--data-dir=" or from an empty quoted word.
bool NotEmpty(const std::string& v, const char* what, std::string* error) {
  if (!v.empty()) return true;
  *error = std::string("expects ") + what + ", got an empty value";
  return false;
}

// The one place a flag is defined.
std::vector<Flag> MakeFlags() {
  // The order here is the order in the help text. The second string also drives the parser: the
  // number of its space-separated words is the number of values the flag takes. A switch returns
  // the value of its own assignment, which is true, so setting the field and reporting success are
  // one expression.
  return {
      {"--headless", "", "run without a window or sound, frames at a fixed 1/60 s, as fast as the machine goes",
       [](Options& o, const auto&, std::string*) { return o.headless = true; }},
      {"--frames", "N", "stop after N frames (default: run until the window is closed)",
       [](Options& o, const auto& a, std::string* e) {
         uint64_t v;
         // 0 is accepted and differs from the field's default of -1, which means no frame limit.
         if (!WholeNumber(a[0], 1000000000ull, &v)) {
           *e = "expects a whole number of frames (0 to 1000000000), got '" + a[0] + "'";
           return false;
         }
         o.frames = static_cast<int64_t>(v);
         return true;
       }},
      {"--seed", "S", "seed of the game's random numbers (same seed and input, same run)",
       [](Options& o, const auto& a, std::string* e) {
         // Written straight into the option, as WholeNumber leaves it alone on failure.
         if (!WholeNumber(a[0], UINT64_MAX, &o.seed)) {
           *e = "expects a whole number 0 or more, got '" + a[0] + "'";
           return false;
         }
         // 0 is both the field's default and a seed one may ask for, so a separate mark tells the
         // two apart.
         return o.seedGiven = true;
       }},
      {"--safe-area", "L,T,R,B",
       "the screen's safe-area insets in pixels, as a phone's corners, notch and home bar set them "
       "(default: the page's on the web, none on the desktop; TALLOW_SAFE_AREA sets them too)",
       [](Options& o, const auto& a, std::string* e) {
         eng::Screen::Insets in;
         if (!eng::platform::ParseInsets(a[0], &in)) {
           *e = "expects four pixel counts L,T,R,B from 0 to 10000 (like 0,0,0,60), got '" + a[0] + "'";
           return false;
         }
         o.safeArea[0] = in.left;
         o.safeArea[1] = in.top;
         o.safeArea[2] = in.right;
         o.safeArea[3] = in.bottom;
         // Insets of 0,0,0,0 are a real request and not the same as leaving the flag out, hence
         // the mark.
         return o.safeAreaGiven = true;
       }},
      {"--games-service", "URL",
       "the online games service (http:// or https:// and a plain host, as games_service_url in config.ini, "
       "which wins when it names one); the web page passes its site's",
       [](Options& o, const auto& a, std::string* e) {
         // The object is built only to ask whether the address is valid; the option keeps the text
         // as typed.
         if (!eng::GamesServiceApi(a[0]).valid()) {
           *e = "expects an http:// or https:// address of a plain host (like https://games.example.org), got '" +
                a[0] + "'";
           return false;
         }
         o.gamesService = a[0];
         return true;
       }},
      {"--data-dir", "DIR", "folder of settings.ini and config.ini (default: the per-user folder)",
       [](Options& o, const auto& a, std::string* e) { return NotEmpty(o.dataDir = a[0], "a folder", e); }},
      {"--scene", "NAME", "scene to open first (default: MainScreen)",
       [](Options& o, const auto& a, std::string* e) {
         // Set even when the name equals the default, so "--scene MainScreen" still counts as
         // given and clashes with --replay.
         o.sceneGiven = true;
         return NotEmpty(o.scene = a[0], "a scene name", e);
       }},
      {"--input", "FILE",
       "play an input script: '<frame> down X Y', '<frame> move X Y', '<frame> up', '<frame> key back', "
       "'<frame> tap NAME', '<frame> focus lost'; frames from 0, X Y in 1280x720, '#' comments",
       [](Options& o, const auto& a, std::string* e) { return NotEmpty(o.inputFile = a[0], "a file", e); }},
      {"--screenshot", "PATH", "save a PNG of the screen after the last frame",
       [](Options& o, const auto& a, std::string* e) { return NotEmpty(o.screenshot = a[0], "a file path", e); }},
      {"--screenshot-every", "K DIR", "save a PNG after every K frames into DIR (frame_000060.png ...)",
       [](Options& o, const auto& a, std::string* e) {
         uint64_t k;
         // 0 is refused because a screenshotEvery of 0 means no periodic pictures. The upper limit
         // lies below INT_MAX (2147483647), so the cast to int below loses nothing.
         if (!WholeNumber(a[0], 1000000000ull, &k) || k == 0) {
           *e = "expects a whole number of frames 1 or more, then a folder; got '" + a[0] + "'";
           return false;
         }
         o.screenshotEvery = static_cast<int>(k);
         return NotEmpty(o.screenshotDir = a[1], "a folder after the frame count", e);
       }},
      {"--summary", "PATH|-", "write a JSON summary of the run at exit to PATH, or '-' for standard output",
       [](Options& o, const auto& a, std::string* e) { return NotEmpty(o.summary = a[0], "a path or '-'", e); }},
      {"--autoplay", "",
       "let the built-in archer play the player's side through the pointer (progress kept in memory only, "
       "unless --data-dir is given)",
       [](Options& o, const auto&, std::string*) { return o.autoplay = true; }},
      {"--no-save", "", "keep settings in memory only: nothing is read from or written to disk",
       [](Options& o, const auto&, std::string*) { return o.noSave = true; }},
      {"--soak-report", "K PATH",
       "every K frames write a CSV line to PATH: frame, simulated and wall seconds, resident memory, objects, "
       "components, bodies",
       [](Options& o, const auto& a, std::string* e) {
         uint64_t k;
         // The same limits as for --screenshot-every, for the same reasons: 0 means off, and the
         // count must fit an int.
         if (!WholeNumber(a[0], 1000000000ull, &k) || k == 0) {
           *e = "expects a whole number of frames 1 or more, then a file; got '" + a[0] + "'";
           return false;
         }
         o.soakEvery = static_cast<int>(k);
         return NotEmpty(o.soakReport = a[1], "a file after the frame count", e);
       }},
      {"--size", "WxH", "window (headless: screen) size in pixels, e.g. 2400x1080 (default 1280x720)",
       [](Options& o, const auto& a, std::string* e) {
         const std::string& v = a[0];
         // "2400x1080" splits at index 4 into "2400" and "1080". A second x stays in the height
         // and fails there as a non-digit; a missing side fails as an empty number.
         const size_t x = v.find('x');
         uint64_t w = 0, h = 0;
         if (x == std::string::npos || !WholeNumber(v.substr(0, x), 8192, &w) ||
             !WholeNumber(v.substr(x + 1), 8192, &h) || w < 160 || h < 90) {
           *e = "expects WIDTHxHEIGHT in pixels, each 160x90 to 8192x8192, got '" + v + "'";
           return false;
         }
         o.width = static_cast<int>(w);
         o.height = static_cast<int>(h);
         o.sizeGiven = true;
         return true;
       }},
      {"--fps", "", "show the frame-rate overlay (it is off unless this or the fpsOnOff setting turns it on)",
       [](Options& o, const auto&, std::string*) { return o.fps = true; }},
      {"--record", "FILE",
       "write a replay of the run to FILE at exit: seed, scene, starting settings and config, every input event",
       [](Options& o, const auto& a, std::string* e) { return NotEmpty(o.recordFile = a[0], "a file", e); }},
      {"--replay", "FILE",
       "play a replay (add --headless to play it without a window); its seed, scene, settings and input are used, "
       "nothing is saved, and it runs the recorded frames unless --frames says fewer",
       [](Options& o, const auto& a, std::string* e) { return NotEmpty(o.replayFile = a[0], "a file", e); }},
      {"--daily", "",
       "start in today's daily duel: the day's seed, the fixed start, the day's board (headless, the run ends with "
       "the duel)",
       [](Options& o, const auto&, std::string*) { return o.daily = true; }},
      {"--today", "YYYY-MM-DD",
       "take this UTC day as today for the daily duel (default: the TALLOW_TODAY variable, else the clock)",
       [](Options& o, const auto& a, std::string* e) {
         common::Day d;
         // The board name parser does the date check, so the prefix is put in front of the typed
         // day. The parsed day is not used further; the option keeps the text.
         if (!common::ParseDailyBoard(common::kDailyBoardPrefix + a[0], &d)) {
           *e = "expects a real day as YYYY-MM-DD (2000 to 9999), got '" + a[0] + "'";
           return false;
         }
         o.today = a[0];
         return true;
       }},
      {"--version", "", "print the version and exit",
       [](Options& o, const auto&, std::string*) { return o.version = true; }},
      {"--help", "", "print this help and exit", [](Options& o, const auto&, std::string*) { return o.help = true; }},
  };
}

}  // namespace

// Counts words split by white space: "" gives 0, "N" gives 1, "K DIR" gives 2. "L,T,R,B" has no
// space and is one value.
size_t Flag::argCount() const {
  if (args.empty()) return 0;
  std::istringstream in(args);
  size_t n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

// Built at the first call and then kept unchanged, so the pointer ParseOptions takes to an entry
// stays good.
const std::vector<Flag>& Flags() {
  static const std::vector<Flag> flags = MakeFlags();
  return flags;
}

// A repeated flag is applied again and the later value wins: "--seed 1 --seed 2" leaves 2. --help
// and --version do not end the parse, so a bad word after them still fails.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i], inlineValue;
    bool hasInline = false;
    // Only the first '=' splits, so "--data-dir=/a=b" gives the value "/a=b". A word that does not
    // start with "--" stays whole and is named in full by the error below.
    if (size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = word.substr(eq + 1);
      word = word.substr(0, eq);
      hasInline = true;
    }
    const Flag* flag = nullptr;
    for (const Flag& f : Flags())
      if (f.name == word) flag = &f;
    if (!flag) {
      *error = word.rfind("-", 0) == 0 ? "unknown option '" + word + "'" : "unexpected argument '" + word + "'";
      return false;
    }
    std::vector<std::string> values;
    const size_t need = flag->argCount();
    if (hasInline) {
      // One '=' can carry one value only. A switch refuses even an empty one, as in "--headless=",
      // and a flag with two values must have them as separate words.
      if (need != 1) {
        *error = flag->name + (need == 0 ? " takes no value" : " needs " + flag->args + " as separate words");
        return false;
      }
      values.push_back(inlineValue);
    } else {
      // i + need is the index of the last value. With three words, a two-value flag at index 1
      // would need index 3, which does not exist.
      if (i + need >= args.size() && need > 0) {
        *error = flag->name + " needs " + flag->args;
        return false;
      }
      // Moving i past the values keeps the loop from reading them as flags. They are taken as they
      // stand, even with a leading dash, which "--summary -" relies on.
      for (size_t k = 0; k < need; ++k) values.push_back(args[++i]);
    }
    std::string why;
    if (!flag->apply(o, values, &why)) {
      *error = flag->name + " " + why;
      return false;
    }
  }
  // Tested after the loop so that the order of the flags does not matter.
  if (!o.replayFile.empty() && (o.autoplay || !o.inputFile.empty() || o.seedGiven || o.sceneGiven)) {
    *error =
        "--replay plays the recorded seed, scene and input; it cannot be combined with --autoplay, --input, "
        "--seed or --scene";
    return false;
  }
  *out = o;
  return true;
}

std::string HelpText() {
  std::ostringstream s;
  s << "Usage: tallowmoor [options]\n"
       "A side-view ragdoll archery duel. Press near the bow, drag back, release to shoot.\n\n"
       "Options:\n";
  for (const Flag& f : Flags()) {
    std::string head = f.name + (f.args.empty() ? "" : " " + f.args);
    s << "  " << head;
    // Help starts in one column: "--fps" has 5 characters and gets 21 spaces. The size test comes
    // first because 26 minus a longer head would wrap round to a huge unsigned count.
    s << std::string(head.size() < 26 ? 26 - head.size() : 1, ' ') << f.help << "\n";
  }
  s << "\nExit status: 0 done, 1 a failure while running, 2 a bad command line, input script, scene or display.\n";
  return s.str();
}

std::string VersionText() { return std::string("tallowmoor ") + TALLOW_VERSION; }

}  // namespace app
