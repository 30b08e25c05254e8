#pragma once
#include <string>

#include "engine/core/world.h"

namespace game {

// The rate button: opens the game's page in the app store.
class RateUI : public eng::Behaviour<RateUI> {
 public:
  void RateUITap();
  // https://<store_host>/store/apps/details?id=<app id, percent-encoded>&hl=en,
  // or "" when the store_host setting is not a plain host name.
  static std::string StoreAddress();
};

}  // namespace game
