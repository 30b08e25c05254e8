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
  // The help in a daily duel: what makes it the same for everyone.
  static constexpr const char* kHelp =
      "Today's daily duel: one seed for\n"
      "everyone, from the base start: no\n"
      "upgrades, plain arrows. The score\n"
      "goes to today's board only.";

  eng::Ref<eng::Label> caption;    // the button's caption
  eng::Ref<eng::GameObject> shop;  // the shop button: no shopping for a fixed start
  eng::Ref<eng::Label> helpText;   // the help overlay\'s text

  void OnStart() override;
  void Links(eng::LinkVisitor& v) override {
    v(caption);
    v(shop);
    v(helpText);
  }
  void DailyUITap();
};

}  // namespace game
