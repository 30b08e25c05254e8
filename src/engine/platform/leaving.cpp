// The leave watch, the same on both platforms: an SDL event watch sees "hidden",
// "background" and "terminating" while they are being queued, before the frame
// that would handle them, which may never come (a browser stops the animation
// frames of a hidden page; a phone may kill a backgrounded app).
#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/sync.h"

namespace eng::platform {
namespace {

struct Saver {
  std::function<void()> save;
};

std::mutex gMutex;
std::map<int, std::unique_ptr<Saver>> gSavers;  // guarded by gMutex
int gNextId = 1;

bool IsLeaving(const SDL_Event& e) {
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
    case SDL_APP_TERMINATING: return true;
    case SDL_WINDOWEVENT:
      return e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED;
    default: return false;
  }
}

int Watch(void* data, SDL_Event* e) {
  if (IsLeaving(*e)) {
    static_cast<Saver*>(data)->save();
    SyncDataNow();
  }
  return 1;
}

}  // namespace

void RunLeavingSaves() {
  std::vector<std::function<void()>> saves;
  {
    std::lock_guard lock(gMutex);
    for (auto& [id, saver] : gSavers) saves.push_back(saver->save);
  }
  for (auto& save : saves) save();
  SyncDataNow();
}

int OnLeaving(std::function<void()> save) {
  auto saver = std::make_unique<Saver>(Saver{std::move(save)});
  // SDL forgets its watches when its events stop (SDL_Quit): register after start.
  SDL_AddEventWatch(Watch, saver.get());
  std::lock_guard lock(gMutex);
  const int id = gNextId++;
  gSavers[id] = std::move(saver);
  return id;
}

void StopOnLeaving(int id) {
  std::lock_guard lock(gMutex);
  auto it = gSavers.find(id);
  if (it == gSavers.end()) return;
  SDL_DelEventWatch(Watch, it->second.get());
  gSavers.erase(it);
}

}  // namespace eng::platform
