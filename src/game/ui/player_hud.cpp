#include "game/ui/player_hud.h"

#include <algorithm>
#include <cmath>

#include "game/player/player_stats.h"

namespace game {

float PlayerHud::Ratio(float hp, float hpStart) {
  if (!(hpStart > 0) || !std::isfinite(hp)) return 0;
  return eng::Clamp01(hp / hpStart);
}

void PlayerHud::OnStart() {
  if (auto* s = PlayerStats.get()) lastHp = s->hp;
}

void PlayerHud::OnFrame() {
  game::PlayerStats* s = PlayerStats.get();
  if (!s) return;
  const float ratio = Ratio(s->hp, s->hpStart);
  if (auto* fill = healthFill.get()) fill->size.x = healthWidth * ratio;

  // Lit icons for the whole arrows in the quiver, a faint one for the arrow
  // coming back, none past what the quiver holds.
  const int slots = static_cast<int>(staminaIcons.size());
  const int holds = std::clamp(static_cast<int>(std::floor(s->staminaMax + 1e-4f)), 0, slots);
  const float have = std::max(0.f, s->stamina);
  for (int i = 0; i < slots; ++i) {
    eng::Image* icon = staminaIcons[i].get();
    if (!icon) continue;
    const float part = eng::Clamp01(have - static_cast<float>(i));
    icon->color.a = i >= holds ? 0.f : (part >= 1 ? 1.f : 0.18f + 0.3f * part);
  }

  if (s->hp < lastHp) flash = kFlashSeconds;
  lastHp = s->hp;
  flash = std::max(0.f, flash - eng::Time::delta());
  if (auto* edges = hitFlash.get()) edges->alpha = kFlashAlpha * flash / kFlashSeconds;
}

}  // namespace game
