#pragma once
// What differs between the desktop program and the web page, behind one small
// interface: who drives the frames, whether the display paces them, how the data
// folder becomes durable and who else may hold it, what runs when the program may
// be about to go away, HTTP, fullscreen, and what the page may ask the game.
// desktop.cpp and web.cpp implement it (leaving.cpp is shared); the build picks one.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/screen.h"

struct SDL_Window;

namespace eng::platform {

// The screen's safe-area insets in pixels (safe_area.cpp): an override set by
// SetSafeAreaOverride or TALLOW_SAFE_AREA ("L,T,R,B") first, else the web page's
// CSS env() insets; 0 on a desktop window (SDL 2 does not report any).
Screen::Insets SafeAreaInsets();
void SetSafeAreaOverride(const Screen::Insets& insets);
// "L,T,R,B": four pixel counts from 0 to 10000; false (and `out` untouched) else.
bool ParseInsets(const std::string& text, Screen::Insets* out);

// Runs `frame` once per displayed frame until it returns false, then `done` once.
// The desktop loops right here and returns after `done`. The web hands the loop to
// the browser (one call per animation frame) and never returns: the runtime drops
// the caller's stack without running its destructors, so whatever `frame` and
// `done` use must live on the heap. `unpaced` (a headless run): the web runs the
// frames back to back, yielding between them, instead of one per animation frame.
void RunFrames(std::function<bool()> frame, std::function<void()> done, bool unpaced = false);
// The program is done with `status`. The desktop returns it from main; the wasm
// program under node (its tests) exits with it, since its main has long returned.
void Finished(int status);

// True when the display paces frames (a browser): a sleep to hold the frame rate
// would only stall the page.
bool HostPacesFrames();

// A file in the data folder was replaced (any thread). The web copies the folder
// into IndexedDB within a second; a desktop file system already holds it.
void DataChanged();
// Before the sound device closes (a world gives way to the next): SDL's web audio
// leaves its output node's handler in place when it closes the device, and a
// buffer the browser has already asked for then calls into the freed device.
void BeforeAudioCloses();

// `save` runs on the main thread whenever the program may not get another chance:
// the window or page is hidden, the app goes to the background or is closing.
// After every `save` the data folder is made durable at once (web: IndexedDB).
// Returns an id for StopOnLeaving.
int OnLeaving(std::function<void()> save);
void StopOnLeaving(int id);

// True when another copy of the game already holds the data folder in a way the
// file system cannot show: a second browser tab (the page asks the browser's lock
// manager before main). The desktop's file lock needs no help: always false.
bool DataHeldElsewhere();

// One blocking HTTP request, for a background thread (the desktop through
// cpp-httplib, the web through the browser's fetch, which needs the service to
// allow the page's origin). `origin` is "http(s)://host[:port]", `path` starts with '/'.
struct HttpRequest {
  std::string method = "GET";  // GET, POST or PUT
  std::string origin, path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body, contentType;  // body and its type for POST and PUT
  int connectSeconds = 3, readSeconds = 5;
  // The whole exchange ends by this many seconds, however the bytes trickle in,
  // and an answer longer than maxBodyBytes is cut off as no answer at all.
  double totalSeconds = 8;
  size_t maxBodyBytes = 64 * 1024;
  // Set by the owner to call off a request under way (at shutdown); nullptr: never.
  std::shared_ptr<const std::atomic<bool>> cancel;
};
struct HttpReply {
  int status = 0;  // 0: no answer
  std::string body;
  std::string retryAfter;  // the Retry-After header, "" when absent
  std::string error;       // why there was no answer
};
HttpReply SendHttp(const HttpRequest& request);

// Fullscreen on or off. The desktop switches the window; the web asks the browser,
// which allows it only during a tap or key press.
void ToggleFullscreen(SDL_Window* window);

// A one-line JSON report the page can ask for at any time (the web build's tests
// read the game's counters through it). Unused on the desktop.
void SetPageReport(std::function<std::string()> report);
// Where a named thing is on screen, as fractions of the view (0..1 from the top
// left); false when it is not there. The web build's tests aim their taps with it.
void SetLocator(std::function<bool(const std::string& name, float* x, float* y)> locate);
// What the page may ask of a named thing beyond where it is: `what` is "rect" (its
// screen box as "left,top,right,bottom" fractions of the view) or "text" (a label's
// text); "" when there is no such thing. The web build's tests read the game with it.
void SetInspector(std::function<std::string(const std::string& what, const std::string& name)> inspect);

// The page's own text input (web): shown over the given part of the view
// (fractions, 0..1 from the top left) holding `text`, at most `maxChars`
// characters, so a phone brings up its keyboard. False on the desktop, where
// the game reads SDL's text input and draws the text itself.
bool ShowTextEntry(const std::string& text, float x, float y, float w, float h, int maxChars);
void HideTextEntry();
// Asks the page to hand over what its input holds now (the game's own save
// button): the answer comes as a TakeTextEntryAnswer.
void SubmitTextEntry();
// What the page's input answered since the last call: saved with its text, or
// cancelled (saved false). False when nothing came.
bool TakeTextEntryAnswer(bool* saved, std::string* text);

}  // namespace eng::platform
