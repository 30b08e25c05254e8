/*
 * Builds the store page's address from a setting and the app's identifier, and opens it on a tap.
 */
#include "game/ui/rate_ui.h"

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/services/url.h"
#include "game/services/service_ids.h"

namespace game {

std::string RateUI::StoreAddress() {
  const std::string host = ServiceSetting(ServiceKeys::kStoreHost);
  // A host failing this check gives an empty address, which makes RateUITap log and stop.
  if (!eng::IsValidHostName(host)) return "";
  return "https://" + host + "/store/apps/details?id=" + eng::PercentEncode(eng::App::Identifier()) + "&hl=en";
}

void RateUI::RateUITap() {
  const std::string address = StoreAddress();
  if (address.empty()) {
    eng::Log("Rate: the store_host setting is not a plain host name; the store page is not opened.");
    return;
  }
  eng::App::OpenURL(address);
}

}  // namespace game
