#pragma once
// What the shop's buttons say about themselves: an upgrade the coins do not
// cover looks unavailable and its price turns red; each arrow kind shows its
// name and what it does, a locked one the best score that unlocks it, and the
// kind now chosen carries a gold frame. Looks only: the Shop decides purchases.
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class Manager;
class Shop;

class ShopLook : public eng::Behaviour<ShopLook> {
 public:
  struct Upgrade {
    eng::Ref<eng::Image> fill;     // the buy button's plate
    eng::Ref<eng::Label> caption;  // "Buy"
    eng::Ref<eng::Label> price;
    int32_t Shop::*level = nullptr;      // the line's level in the shop
    int32_t Shop::*basePrice = nullptr;  // and its base price
  };
  struct ArrowChoice {
    eng::Ref<eng::Image> fill;
    eng::Ref<eng::Label> name;    // "Fire"
    eng::Ref<eng::Label> detail;  // what it does, or what unlocks it
    eng::Ref<eng::GameObject> chosenMark;
    int kind = 0;
    int bestNeeded = 0;
    const char* title = "";
    const char* effect = "";
  };

  eng::Color buyColor{0.24f, 0.52f, 0.3f, 1}, arrowColor{0.3f, 0.33f, 0.46f, 1};
  eng::Color offColor{0.22f, 0.22f, 0.25f, 1};  // unaffordable or locked
  eng::Color priceColor{0.96f, 0.78f, 0.32f, 1}, shortColor{1.f, 0.5f, 0.44f, 1};
  eng::Color textColor{0.93f, 0.93f, 0.95f, 1}, dimColor{0.62f, 0.65f, 0.7f, 1};

  eng::Ref<game::Manager> Manager;
  eng::Ref<game::Shop> Shop;
  std::vector<Upgrade> upgrades;
  std::vector<ArrowChoice> arrows;

  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(Shop);
    for (Upgrade& u : upgrades) {
      v(u.fill);
      v(u.caption);
      v(u.price);
    }
    for (ArrowChoice& a : arrows) {
      v(a.fill);
      v(a.name);
      v(a.detail);
      v(a.chosenMark);
    }
  }
};

}  // namespace game
