#pragma once
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

// The menu's daily button: starts today's daily duel; in the daily duel, before
// its first draw, the same button goes back to the player's own game.
class DailyUI : public eng::Behaviour<DailyUI> {
 public:
  static constexpr const char* kStart = "daily";
  static constexpr const char* kLeave = "back";

  eng::Ref<eng::Label> caption;    // the button's caption
  eng::Ref<eng::GameObject> shop;  // the shop button: no shopping for a fixed start

  void OnStart() override;
  void Links(eng::LinkVisitor& v) override {
    v(caption);
    v(shop);
  }
  void DailyUITap();
};

}  // namespace game
