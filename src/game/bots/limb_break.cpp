#include "game/bots/limb_break.h"

#include <cmath>

#include "game/archery/body_hit_color.h"
#include "game/bots/bot_stats.h"

namespace game {

float LimbBreak::ClampedBreakForce(float start, float ratio, float floor) {
  const float f = start * ratio;
  if (std::isnan(f)) return floor;
  return eng::Clamp(f, floor, kCeiling);
}

void LimbBreak::OnStart() {
  hinJo = gameObject()->GetComponent<eng::HingeJoint2D>();
  if (auto* j = hinJo.get()) {
    startBreakForce = j->breakForce();
  } else {
    // A part that never had a joint has nothing to tear; without this it would
    // count as torn on its first frame and kill a healthy bot.
    closeBool = true;
  }
}

void LimbBreak::OnFrame() {
  if (auto* j = hinJo.get()) {
    const float ratio = BotStats.get() ? BotStats->HealthRatio() : 1.f;
    j->SetBreakForce(ClampedBreakForce(startBreakForce, ratio, BreakForceFloor()));
    return;
  }
  if (!closeBool) Tear();
}

void LimbBreak::Tear() {
  closeBool = true;
  if (auto* blood = bloodParObj.get()) blood->SetActive(true);
  eng::PlayRandomClip(audioSource.get(), tearAudio);
  if (auto* stats = BotStats.get()) stats->hp = 0;
  gameObject()->AddComponent<BodyHitColor>();
}

}  // namespace game
