#pragma once
// The house-ad client: interstitials for the game's own promotions, no network.
// A load "fetches" on the client's background thread for `loadDelaySeconds` and
// reports through World::Post; the ad counts as loaded once that report is in and
// the same time has passed in unscaled game time (headless, the worker answers at
// once and game time alone sets the frame, so runs replay exactly). A shown ad
// covers the whole screen with the game frozen behind it until the player taps it
// or presses back (with no display it closes itself after `headlessCloseSeconds`
// of unscaled time).
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/services/ads.h"
#include "engine/services/screen_overlay.h"
#include "engine/services/worker.h"

namespace eng {

// "ca-app-pub-" + 16 digits + "/" + 10 digits.
bool IsValidAdUnitId(const std::string& id);
// 32 upper-case hexadecimal digits.
bool IsValidTestDeviceId(const std::string& id);

class HouseAdClient : public Module, public AdClient {
 public:
  HouseAdClient();
  ~HouseAdClient() override;

  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;

  float loadDelaySeconds = 1.5f;     // the pretend network round trip
  float headlessCloseSeconds = 3.f;  // unscaled seconds

  bool showing() const { return overlay_.showing(); }
  int shownCount() const { return shown_; }
  int loadsStarted() const { return loads_; }
  ScreenOverlay& overlay() { return overlay_; }
  void Drain() { worker_.Drain(); }  // waits for loads in flight (tests)

  void BeginFrame() override { overlay_.BeginFrame(); }
  void EndFrame() override { overlay_.EndFrame(); }
  int Order() const override { return 900; }  // after input and UI

 private:
  class Interstitial;
  void Present(bool testAd);

  ScreenOverlay overlay_;
  Ref<Label> badge_, hint_;
  int shown_ = 0;
  int loads_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // slots check it before using the client
  Worker worker_;  // last: joins first, before anything a load could reach goes away
};

// The house-ad client of the current world.
HouseAdClient& HouseAds();

}  // namespace eng
