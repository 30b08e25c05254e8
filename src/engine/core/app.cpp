#include "engine/core/app.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace eng::App {
namespace {
UrlOpener gOpener;
std::string gLastUrl;
std::string gIdentifier = "com.tallowmoor.game";
}  // namespace

void Quit() {
  if (World* w = World::CurrentOrNull()) w->RequestQuit();
}

void OpenURL(const std::string& url) {
  gLastUrl = url;
  if (gOpener) {
    gOpener(url);
  } else {
    Log("Open address: " + url);
  }
}

void SetUrlOpener(UrlOpener opener) { gOpener = std::move(opener); }
const std::string& LastOpenedURL() { return gLastUrl; }
std::string Identifier() { return gIdentifier; }
void SetIdentifier(const std::string& id) { gIdentifier = id; }

}  // namespace eng::App
