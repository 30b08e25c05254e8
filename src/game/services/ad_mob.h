#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/world.h"
#include "engine/services/ads.h"

namespace game {

// Interstitial ads: asks for one when a match starts and shows it when play stops,
// for players whose best score is at least 5. Lives on the object "adMob", which
// survives scene loads, so the count and a loaded ad carry over between matches.
class AdMob : public eng::Behaviour<AdMob> {
 public:
  static thread_local eng::Ref<AdMob> instance;       // per thread, so per world: the one that survives its scene loads
  std::shared_ptr<eng::InterstitialAd> interstitial;  // current ad, replaced on every request
  int32_t i = 0;                                      // match starts since the last shown ad

  void OnCreate() override;
  void OnStart() override;

  void GameStart();  // the player's first draw of a match
  void GameEnd();    // pause or game over
  void InterstitialRequest();
  void InterstitialShow();
};

}  // namespace game
