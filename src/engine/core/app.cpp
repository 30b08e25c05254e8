/*
 * Holds the opener, last address and identifier in one State, which every function but Quit()
 * reaches through Current(). Quit() asks the current world to stop and does nothing when there is
 * none.
 */
#include "engine/core/app.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace eng::App {
namespace {
struct State {
  UrlOpener opener;
  std::string lastUrl;
  std::string identifier = "com.tallowmoor.game";
};
thread_local State tLoose;
State& Current() { return PerWorld(tLoose); }
}  // namespace

void Quit() {
  if (World* w = World::CurrentOrNull()) w->RequestQuit();
}

void OpenURL(const std::string& url) {
  State& s = Current();
  // Stored before the opener runs, so LastOpenedURL() already answers inside it.
  s.lastUrl = url;
  if (s.opener) {
    s.opener(url);
  } else {
    Log("Open address: " + url);
  }
}

void SetUrlOpener(UrlOpener opener) { Current().opener = std::move(opener); }
const std::string& LastOpenedURL() { return Current().lastUrl; }
std::string Identifier() { return Current().identifier; }
void SetIdentifier(const std::string& id) { Current().identifier = id; }

}  // namespace eng::App
