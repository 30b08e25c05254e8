#pragma once
// The player's vitals at a glance, bottom left: a health bar following
// hp / hpStart, stamina as a row of arrow icons (the label beside them says the
// number), and a short red flash at the screen's edges when a hit lands.
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class PlayerStats;

class PlayerHud : public eng::Behaviour<PlayerHud> {
 public:
  static constexpr float kFlashSeconds = 0.35f;  // the edge flash fades out over this
  static constexpr float kFlashAlpha = 0.85f;    // its strength right after a hit

  eng::Ref<game::PlayerStats> PlayerStats;
  eng::Ref<eng::UIRect> healthFill;                // its width follows the health ratio
  float healthWidth = 0;                           // the fill's width at full health
  std::vector<eng::Ref<eng::Image>> staminaIcons;  // one per arrow the quiver can hold, left first
  eng::Ref<eng::UIRect> hitFlash;                  // red screen edges

  // Health ratio as a bar shows it: 0..1, and 0 when the start is not positive.
  static float Ratio(float hp, float hpStart);

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(PlayerStats);
    v(healthFill);
    v(staminaIcons);
    v(hitFlash);
  }

  // run-time state
  float lastHp = 0;
  float flash = 0;  // seconds of flash left
};

}  // namespace game
