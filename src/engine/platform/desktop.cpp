// The desktop side: a plain loop, vsync and the frame pacer hold the rate, files
// are durable once written, fullscreen is the window's.
#include <SDL.h>
#include "common/httplib_quiet_pipe.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/platform/platform.h"
#include "engine/platform/sync.h"

namespace eng::platform {

void RunFrames(std::function<bool()> frame, std::function<void()> done, bool) {
  while (frame()) {}
  if (done) done();
}

void Finished(int) {}
bool HostPacesFrames() { return false; }
void DataChanged() {}

void BeforeAudioCloses() {}
bool DataHeldElsewhere() { return false; }
void SyncDataNow() {}
void SetPageReport(std::function<std::string()>) {}
void SetLocator(std::function<bool(const std::string&, float*, float*)>) {}
bool ShowTextEntry(const std::string&, float, float, float, float, int) { return false; }
void HideTextEntry() {}
void SubmitTextEntry() {}
bool TakeTextEntryAnswer(bool*, std::string*) { return false; }
void SetInspector(std::function<std::string(const std::string&, const std::string&)>) {}

HttpReply SendHttp(const HttpRequest& request) {
  HttpReply out;
  httplib::Client client(request.origin);
  client.set_connection_timeout(request.connectSeconds);
  client.set_read_timeout(request.readSeconds);
  client.set_write_timeout(request.readSeconds);
  client.set_tcp_nodelay(true);
  if (request.origin.rfind("https://", 0) == 0) client.enable_server_certificate_verification(true);

  httplib::Request req;
  req.method = request.method;
  req.path = request.path;
  req.headers = httplib::Headers(request.headers.begin(), request.headers.end());
  if (request.method != "GET") {
    req.body = request.body;
    req.headers.emplace("Content-Type", request.contentType);
  }
  // The body is taken piece by piece and refused past the cap, so a flood costs
  // no more memory than the cap.
  bool tooLarge = false;
  req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
    if (out.body.size() + n > request.maxBodyBytes) return !(tooLarge = true);
    out.body.append(data, n);
    return true;
  };

  // The read timeout restarts with every byte; this watch ends the whole request
  // at its deadline or when the owner calls it off. stop() only shuts the socket
  // (safe from another thread); it is repeated because a stop that comes before
  // the socket exists would otherwise be missed.
  struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
  } watch;
  bool cutOff = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(request.totalSeconds));
  std::thread dog([&] {
    std::unique_lock lock(watch.mutex);
    while (!watch.done) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline || (request.cancel && request.cancel->load())) {
        cutOff = true;
        lock.unlock();
        client.stop();
        lock.lock();
        watch.wake.wait_for(lock, std::chrono::milliseconds(20), [&] { return watch.done; });
        continue;
      }
      watch.wake.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)), [&] { return watch.done; });
    }
  });
  httplib::Response res;
  httplib::Error error = httplib::Error::Success;
  const bool sent = client.send(req, res, error);
  {
    std::lock_guard lock(watch.mutex);
    watch.done = true;
  }
  watch.wake.notify_all();
  dog.join();

  if (tooLarge) {
    out = {};
    out.error = "an answer larger than " + std::to_string(request.maxBodyBytes / 1024) + " KB";
    return out;
  }
  if (cutOff) {
    out = {};
    out.error = request.cancel && request.cancel->load() ? "called off" : "no whole answer within the time allowed";
    return out;
  }
  if (!sent) {
    out = {};
    out.error = httplib::to_string(error);
    return out;
  }
  out.status = res.status;
  if (res.has_header("Retry-After")) out.retryAfter = res.get_header_value("Retry-After");
  return out;
}

void ToggleFullscreen(SDL_Window* window) {
  if (!window) return;
  const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  // Desktop fullscreen keeps the display mode: no flicker, and the view letterboxes.
  SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace eng::platform
