#include "game/services/ad_mob.h"

#include <climits>

#include "engine/core/log.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/services/service_ids.h"

namespace game {

thread_local eng::Ref<AdMob> AdMob::instance;

void AdMob::OnCreate() {
  RegisterServiceDefaults();
  if (instance) return;  // a later scene's copy stays an ordinary object of its scene
  instance = this;
  gameObject()->world().KeepOnLoad(gameObject());
}

void AdMob::OnStart() {
  // Never loaded: it only lets the first loaded-question be answered with no.
  interstitial = eng::Ads::Client().CreateInterstitial("");
}

void AdMob::GameStart() {
  if (i < INT_MAX) i += 1;
  if (i <= 0) return;
  eng::GameObject* total = eng::Find(Names::kTotal);
  Manager* manager = total ? total->GetComponent<Manager>() : nullptr;
  if (manager && manager->scoreBest >= 5) InterstitialRequest();
}

void AdMob::InterstitialRequest() {
  if (interstitial && interstitial->IsLoaded()) return;  // the loaded ad waits to be shown
  interstitial = eng::Ads::Client().CreateInterstitial(ServiceSetting(ServiceKeys::kAdUnitId));
  eng::AdRequest request = eng::AdRequestBuilder().AddTestDevice(ServiceSetting(ServiceKeys::kAdTestDeviceId)).Build();
  interstitial->LoadAd(request);
}

void AdMob::GameEnd() {
  if (i <= 0) return;
  InterstitialShow();
  eng::Log("Show ads");
}

void AdMob::InterstitialShow() {
  if (!interstitial || !interstitial->IsLoaded()) return;
  interstitial->Show();
  i = 0;
}

}  // namespace game
