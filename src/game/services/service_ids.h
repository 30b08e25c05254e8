#pragma once
// The game's service identifiers. They are string settings (eng::Config), so a
// packager or tester replaces them in config.ini; the defaults below are the only
// place their values are written down.
//
//   key                      default                                  what it is
//   ad_unit_id               ca-app-pub-0000000000000000/0000000000   interstitial ad unit (38 characters)
//   ad_test_device_id        00000000000000000000000000000000         device that only gets test ads (32 upper-case hex)
//   leaderboard_tallowmoor   CgkIlocal000EAIQAQ                       the best-score leaderboard (18 letters and digits)
//   store_host               play.google.com                          web host of the app store page
//   app_id                   com.tallowmoor.game                      the app's package name
#include <string>

namespace game {

namespace ServiceKeys {
inline constexpr const char* kAdUnitId = "ad_unit_id";
inline constexpr const char* kAdTestDeviceId = "ad_test_device_id";
inline constexpr const char* kLeaderboardTallowmoor = "leaderboard_tallowmoor";
inline constexpr const char* kStoreHost = "store_host";
inline constexpr const char* kAppId = "app_id";
}  // namespace ServiceKeys

// Registers the defaults above with eng::Config::SetDefault (harmless to repeat).
void RegisterServiceDefaults();
// The setting under `key`, with the defaults registered first.
std::string ServiceSetting(const char* key);

// The games-service identifiers the game uses.
namespace GPGSIds {
std::string leaderboard_tallowmoor();
}  // namespace GPGSIds

}  // namespace game
