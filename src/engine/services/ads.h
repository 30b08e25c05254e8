#pragma once
// Advertising client: full-screen interstitials for an ad unit. The game sees only
// these five operations; a client loads in the background and reports to the main
// thread through World::Post, so every call here belongs to the main thread.
#include <memory>
#include <string>
#include <vector>

namespace eng {

// What an ad load asks for; made with AdRequestBuilder.
struct AdRequest {
  std::vector<std::string> testDevices;  // devices that must only ever get test ads
};

class AdRequestBuilder {
 public:
  AdRequestBuilder& AddTestDevice(const std::string& deviceId);
  AdRequest Build() const { return request_; }

 private:
  AdRequest request_;
};

// One interstitial slot. It loads at most one ad; a new ad needs a new object.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual const std::string& adUnitId() const = 0;
  virtual bool IsLoaded() const = 0;                  // an ad is here and not yet shown
  virtual void LoadAd(const AdRequest& request) = 0;  // returns at once
  virtual void Show() = 0;                            // full screen; nothing when not loaded
};

class AdClient {
 public:
  virtual ~AdClient() = default;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

namespace Ads {
// The current world's ad client: the house-ad client (engine/services/house_ads.h).
AdClient& Client();
}  // namespace Ads

}  // namespace eng
