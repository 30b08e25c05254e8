// The web side: the browser calls the frame function once per animation frame,
// the data folder is IndexedDB mounted before main (web/pre.js), fullscreen is
// the page's. The page reaches the game through the exported tallow_* functions.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <cstring>

#include <memory>
#include <string>
#include <utility>

#include "engine/platform/platform.h"
#include "engine/platform/sync.h"

namespace eng::platform {
namespace {

struct Loop {
  std::function<bool()> frame;
  std::function<void()> done;
  bool unpaced = false;
};

void Step(void* data) {
  auto* loop = static_cast<Loop*>(data);
  if (loop->unpaced) {  // the timing can only be set once the loop is running
    loop->unpaced = false;
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  }
  if (loop->frame()) return;
  emscripten_cancel_main_loop();
  std::unique_ptr<Loop> owned(loop);
  if (owned->done) owned->done();
  EM_ASM({
    if (Module.tallowStopped) Module.tallowStopped();
  });
}

std::function<std::string()>& Report() {
  static std::function<std::string()> report;
  return report;
}

std::function<bool(const std::string&, float*, float*)>& Locator() {
  static std::function<bool(const std::string&, float*, float*)> locate;
  return locate;
}

// The page's answer to its text input, kept until the input module takes it.
struct EntryAnswer {
  bool pending = false, saved = false;
  std::string text;
};
EntryAnswer& Answer() {
  static EntryAnswer answer;
  return answer;
}

std::function<std::string(const std::string&, const std::string&)>& Inspector() {
  static std::function<std::string(const std::string&, const std::string&)> inspect;
  return inspect;
}

const char* Inspect(const char* what, const char* name) {
  static std::string line;
  auto& inspect = Inspector();
  line = name && inspect ? inspect(what, name) : std::string();
  return line.c_str();
}

}  // namespace

void RunFrames(std::function<bool()> frame, std::function<void()> done, bool unpaced) {
  // fps 0: requestAnimationFrame; "infinite loop": main never returns, so the
  // runtime and everything the frame uses stay alive.
  emscripten_set_main_loop_arg(Step, new Loop{std::move(frame), std::move(done), unpaced}, 0, 1);
}

void Finished(int status) {
  // A page lives on after the game; node would wait forever on the thread pool.
  if (EM_ASM_INT({ return typeof window == 'undefined' && typeof process == 'object' ? 1 : 0; }))
    emscripten_force_exit(status);
}

bool HostPacesFrames() { return true; }

void DataChanged() {
  // May come from the settings writer's thread: the file system and IndexedDB live
  // on the page's thread.
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module.tallowDataChanged) Module.tallowDataChanged();
  });
}

void BeforeAudioCloses() {
  MAIN_THREAD_EM_ASM({
    var sdl = Module['SDL2'];
    var node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (node) node['onaudioprocess'] = function(){};
  });
}

bool DataHeldElsewhere() {
  return MAIN_THREAD_EM_ASM_INT({ return Module.tallowOtherCopy ? 1 : 0; }) != 0;
}

void SyncDataNow() {
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module.tallowSyncNow) Module.tallowSyncNow();
  });
}

HttpReply SendHttp(const HttpRequest& request) {
  HttpReply out;
  // A blocking fetch is only allowed off the page's thread; clients call from their worker.
  if (emscripten_is_main_runtime_thread()) {
    out.error = "a blocking request cannot run on the page's thread";
    return out;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = static_cast<unsigned>(request.totalSeconds * 1000);  // the whole request, however it trickles
  std::vector<std::string> pairs;
  for (const auto& [name, value] : request.headers) pairs.insert(pairs.end(), {name, value});
  if (!request.contentType.empty()) pairs.insert(pairs.end(), {"Content-Type", request.contentType});
  std::vector<const char*> headers;
  for (const std::string& p : pairs) headers.push_back(p.c_str());
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();
  if (request.method != "GET") {
    attr.requestData = request.body.data();
    attr.requestDataSize = request.body.size();
  }
  const std::string url = request.origin + request.path;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  if (!fetch) {
    out.error = "the request could not be made";
    return out;
  }
  out.status = fetch->status;
  if (fetch->numBytes > request.maxBodyBytes) {
    emscripten_fetch_close(fetch);
    out = {};
    out.error = "an answer larger than " + std::to_string(request.maxBodyBytes / 1024) + " KB";
    return out;
  }
  if (fetch->data && fetch->numBytes > 0) out.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
  if (out.status == 0) out.error = "no answer (offline, refused, or the service does not allow this page)";
  const size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length > 0) {
    std::string raw(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
    char** unpacked = emscripten_fetch_unpack_response_headers(raw.c_str());
    for (char** h = unpacked; h && h[0] && h[1]; h += 2)
      if (strcasecmp(h[0], "retry-after") == 0) out.retryAfter = h[1];
    emscripten_fetch_free_unpacked_response_headers(unpacked);
  }
  emscripten_fetch_close(fetch);
  return out;
}

void ToggleFullscreen(SDL_Window*) {
  MAIN_THREAD_ASYNC_EM_ASM({
    if (Module.tallowToggleFullscreen) Module.tallowToggleFullscreen();
  });
}

void SetPageReport(std::function<std::string()> report) { Report() = std::move(report); }
void SetLocator(std::function<bool(const std::string&, float*, float*)> locate) { Locator() = std::move(locate); }
void SetInspector(std::function<std::string(const std::string&, const std::string&)> inspect) {
  Inspector() = std::move(inspect);
}

bool ShowTextEntry(const std::string& text, float x, float y, float w, float h, int maxChars) {
  return MAIN_THREAD_EM_ASM_INT(
             {
               if (!Module.tallowShowTextEntry) return 0;
               Module.tallowShowTextEntry(UTF8ToString($0), $1, $2, $3, $4, $5);
               return 1;
             },
             text.c_str(), x, y, w, h, maxChars) != 0;
}

void HideTextEntry() {
  MAIN_THREAD_EM_ASM({
    if (Module.tallowHideTextEntry) Module.tallowHideTextEntry();
  });
}

void SubmitTextEntry() {
  MAIN_THREAD_EM_ASM({
    if (Module.tallowSubmitTextEntry) Module.tallowSubmitTextEntry();
  });
}

bool TakeTextEntryAnswer(bool* saved, std::string* text) {
  EntryAnswer& a = Answer();
  if (!a.pending) return false;
  a.pending = false;
  *saved = a.saved;
  *text = std::move(a.text);
  a.text.clear();
  return true;
}

}  // namespace eng::platform

extern "C" {

// The page is being hidden or closed: save everything now.
EMSCRIPTEN_KEEPALIVE void tallow_leaving() { eng::platform::RunLeavingSaves(); }

// The browser's back button or gesture acts as a phone's back key.
EMSCRIPTEN_KEEPALIVE void tallow_back() {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_AC_BACK;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    SDL_PushEvent(&e);
  }
}

// The game's counters as one line of JSON ("{}" before the game is up).
EMSCRIPTEN_KEEPALIVE const char* tallow_report() {
  static std::string line;
  auto& report = eng::platform::Report();
  line = report ? report() : std::string("{}");
  return line.c_str();
}

// The page's text input: saved (1) with its text, or cancelled (0).
EMSCRIPTEN_KEEPALIVE void tallow_text_entry(int saved, const char* text) {
  auto& a = eng::platform::Answer();
  a.pending = true;
  a.saved = saved != 0;
  // Bounded as any outside input: a name is short; the game checks the rest.
  a.text = text ? std::string(text).substr(0, 1024) : std::string();
}

// "x,y" as fractions of the view, or "" when `name` is not on screen.
EMSCRIPTEN_KEEPALIVE const char* tallow_locate(const char* name) {
  static std::string line;
  float x = 0, y = 0;
  auto& locate = eng::platform::Locator();
  line.clear();
  if (name && locate && locate(name, &x, &y)) line = std::to_string(x) + "," + std::to_string(y);
  return line.c_str();
}

// "left,top,right,bottom" as fractions of the view (a figure's box is its body
// parts' reach, a zone's its circle; of several objects of one name, the newest),
// or "" when nothing has that name.
EMSCRIPTEN_KEEPALIVE const char* tallow_rect(const char* name) { return eng::platform::Inspect("rect", name); }

// A label's text, or "" when there is no label of that name.
EMSCRIPTEN_KEEPALIVE const char* tallow_text(const char* name) { return eng::platform::Inspect("text", name); }

}  // extern "C"
