#include "engine/services/house_ads.h"

#include <cctype>

#include "engine/core/log.h"

namespace eng {
namespace {

bool AllDigits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t k = from; k < from + count; ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  return true;
}

constexpr const char* kUnitPrefix = "ca-app-pub-";

}  // namespace

bool IsValidAdUnitId(const std::string& id) {
  const std::string prefix = kUnitPrefix;  // 11 characters, 38 in all
  return id.size() == 38 && id.compare(0, prefix.size(), prefix) == 0 && AllDigits(id, 11, 16) && id[27] == '/' &&
         AllDigits(id, 28, 10);
}

bool IsValidTestDeviceId(const std::string& id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) return false;
  return true;
}

AdRequestBuilder& AdRequestBuilder::AddTestDevice(const std::string& deviceId) {
  request_.testDevices.push_back(deviceId);
  return *this;
}

AdClient& Ads::Client() { return HouseAds(); }
HouseAdClient& HouseAds() { return World::Current().GetOrCreateModule<HouseAdClient>(); }

// One slot: empty, loading, loaded, then shown (spent).
class HouseAdClient::Interstitial : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
 public:
  Interstitial(HouseAdClient* client, std::string unit)
      : client_(client), life_(client->life_), unit_(std::move(unit)) {}
  const std::string& adUnitId() const override { return unit_; }
  // Ready once the worker has reported and the round trip has passed in game time
  // (unscaled), so a headless run with the same input sees the ad at the same frame.
  bool IsLoaded() const override {
    return state_ == State::kLoaded && World::Current().time().unscaledTime - requestedAt_ >= delay_;
  }

  void LoadAd(const AdRequest& request) override {
    if (state_ != State::kEmpty || life_.expired()) return;  // one ad per slot
    if (!IsValidAdUnitId(unit_)) {
      // The value itself stays out of the log: identifiers belong to the account.
      if (!unit_.empty())
        Log("Ads: the ad unit id setting is not of the form ca-app-pub-<16 digits>/<10 digits>; no ad is loaded.");
      state_ = State::kFailed;
      return;
    }
    testAd_ = false;
    for (const std::string& d : request.testDevices) {
      if (IsValidTestDeviceId(d)) {
        testAd_ = true;
      } else {
        Log("Ads: a test device id that is not 32 upper-case hex digits was skipped.");
      }
    }
    state_ = State::kLoading;
    ++client_->loads_;
    World* world = &World::Current();
    requestedAt_ = world->time().unscaledTime;
    delay_ = client_->loadDelaySeconds;
    std::weak_ptr<Interstitial> self = shared_from_this();
    // With nobody watching there is no network to pretend: the worker answers at
    // once, and the round trip is counted in game time alone.
    const bool headless = IsHeadless();
    const float wait = headless ? 0.f : delay_;
    // The worker only waits; the slot changes on the main thread, and not at all
    // if the game dropped it meanwhile.
    client_->worker_.Submit([world, self, wait](const std::function<bool(float)>& sleep) {
      if (!sleep(wait)) return;
      world->Post([self] {
        if (auto slot = self.lock(); slot && slot->state_ == State::kLoading) slot->state_ = State::kLoaded;
      });
    });
    if (headless) client_->worker_.Drain();  // its answer is in the queue before the next frame
  }

  void Show() override {
    if (!IsLoaded() || life_.expired()) return;
    state_ = State::kShown;
    client_->Present(testAd_);
  }

 private:
  enum class State { kEmpty, kLoading, kLoaded, kShown, kFailed };
  HouseAdClient* client_;  // valid while life_ is: a slot kept past its world does nothing
  std::weak_ptr<int> life_;
  std::string unit_;
  State state_ = State::kEmpty;
  double requestedAt_ = 0;  // unscaled game time of the load
  float delay_ = 0;
  bool testAd_ = false;
};

HouseAdClient::HouseAdClient()
    : overlay_("houseAd", Color{0.06f, 0.07f, 0.1f, 0.97f}, [this](GameObject& root) {
        const Color gold{0.96f, 0.78f, 0.32f, 1}, pale{0.85f, 0.87f, 0.9f, 1};
        badge_ = AddUILabel(root, "houseAdBadge", "Ad", {-560, 320}, {120, 40}, 24, pale);
        GameObject* card = AddUIChild(root, "houseAdCard", {0, 20}, {760, 420});
        auto* cardImage = card->AddComponent<Image>();
        cardImage->sprite = Art::RoundedBox(760, 420, 18, Color{}, Color{0.96f, 0.78f, 0.32f, 1}, 3);
        cardImage->color = Color{0.16f, 0.13f, 0.1f, 1};
        AddUILabel(*card, "houseAdTitle", "Tallowmoor", {0, 130}, {700, 80}, 64, gold);
        AddUILabel(*card, "houseAdLine1", "Stronger bows wait in the shop.", {0, 30}, {700, 50}, 30, pale);
        AddUILabel(*card, "houseAdLine2", "Best score 20, 25 and 35 unlock new arrows.", {0, -20}, {700, 50}, 26, pale);
        hint_ = AddUILabel(*card, "houseAdHint", "Tap anywhere to close", {0, -150}, {700, 40}, 24, gold);
      }) {}

HouseAdClient::~HouseAdClient() = default;

std::shared_ptr<InterstitialAd> HouseAdClient::CreateInterstitial(const std::string& adUnitId) {
  return std::make_shared<Interstitial>(this, adUnitId);
}

void HouseAdClient::Present(bool testAd) {
  overlay_.Root();
  if (Label* b = badge_.get()) b->text = testAd ? "Test ad" : "Ad";
  ++shown_;
  const bool headless = IsHeadless();
  if (Label* h = hint_.get()) h->text = headless ? "Closes by itself" : "Tap anywhere to close";
  overlay_.Show(headless ? headlessCloseSeconds : 0.f);
}

}  // namespace eng
