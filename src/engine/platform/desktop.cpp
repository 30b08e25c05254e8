// The desktop side: a plain loop, vsync and the frame pacer hold the rate, files
// are durable once written, fullscreen is the window's.
#include <SDL.h>

#include <utility>

#include "engine/platform/platform.h"
#include "engine/platform/sync.h"

namespace eng::platform {

void RunFrames(std::function<bool()> frame, std::function<void()> done) {
  while (frame()) {
  }
  if (done) done();
}

bool HostPacesFrames() { return false; }
void DataChanged() {}
bool DataHeldElsewhere() { return false; }
void SyncDataNow() {}
void SetPageReport(std::function<std::string()>) {}
void SetLocator(std::function<bool(const std::string&, float*, float*)>) {}

void ToggleFullscreen(SDL_Window* window) {
  if (!window) return;
  const bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  // Desktop fullscreen keeps the display mode: no flicker, and the view letterboxes.
  SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace eng::platform
