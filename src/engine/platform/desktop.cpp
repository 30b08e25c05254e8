// The desktop side: a plain loop, vsync and the frame pacer hold the rate, files
// are durable once written, fullscreen is the window's.
#include <SDL.h>
#include <httplib.h>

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
bool DataHeldElsewhere() { return false; }
void SyncDataNow() {}
void SetPageReport(std::function<std::string()>) {}
void SetLocator(std::function<bool(const std::string&, float*, float*)>) {}

HttpReply SendHttp(const HttpRequest& request) {
  HttpReply out;
  httplib::Client client(request.origin);
  client.set_connection_timeout(request.connectSeconds);
  client.set_read_timeout(request.readSeconds);
  client.set_write_timeout(request.readSeconds);
  client.set_tcp_nodelay(true);
  if (request.origin.rfind("https://", 0) == 0) client.enable_server_certificate_verification(true);
  httplib::Headers headers(request.headers.begin(), request.headers.end());
  const char* path = request.path.c_str();
  httplib::Result r = request.method == "GET"   ? client.Get(path, headers)
                      : request.method == "PUT" ? client.Put(path, headers, request.body, request.contentType.c_str())
                                                : client.Post(path, headers, request.body, request.contentType.c_str());
  if (!r) {
    out.error = httplib::to_string(r.error());
    return out;
  }
  out.status = r->status;
  out.body = r->body;
  if (r->has_header("Retry-After")) out.retryAfter = r->get_header_value("Retry-After");
  return out;
}

void ToggleFullscreen(SDL_Window* window) {
  if (!window) return;
  const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  // Desktop fullscreen keeps the display mode: no flicker, and the view letterboxes.
  SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace eng::platform
