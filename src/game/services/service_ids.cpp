/*
 * Registers default identifiers with eng::Config and reads settings back by key, so callers get
 * the configured value or else the default.
 */
#include "game/services/service_ids.h"

#include "engine/storage/config.h"

namespace game {

void RegisterServiceDefaults() {
  eng::Config::SetDefault(ServiceKeys::kAdUnitId, "ca-app-pub-0000000000000000/0000000000");
  eng::Config::SetDefault(ServiceKeys::kAdTestDeviceId, "00000000000000000000000000000000");
  eng::Config::SetDefault(ServiceKeys::kLeaderboardTallowmoor, "CgkIlocal000EAIQAQ");
  eng::Config::SetDefault(ServiceKeys::kStoreHost, "play.google.com");
  eng::Config::SetDefault(ServiceKeys::kAppId, "com.tallowmoor.game");
}

// Registering on each read means a lookup works even before AdMob or GPG has run OnCreate.
std::string ServiceSetting(const char* key) {
  RegisterServiceDefaults();
  return eng::Config::Get(key);
}

std::string GPGSIds::leaderboard_tallowmoor() { return ServiceSetting(ServiceKeys::kLeaderboardTallowmoor); }

}  // namespace game
