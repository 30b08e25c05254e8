/*
 * Steers the bow shaft in two rhythms: a self-renewing timer redraws the height offset, and the
 * frame step eases the shaft's angle toward the resulting point. Nothing turns while the shaft or
 * the player's head is missing.
 */
#include "game/bots/bot_aim_bow.h"

#include <cmath>

#include "engine/core/random.h"
#include "game/match/manager.h"
#include "game/match/names.h"

namespace game {

void BotAimBow::OnCreate() {
  if (auto* player = eng::Find(Names::kPlayer)) targetTran = player->FindChild(Names::kHead);
}

void BotAimBow::OnStart() { TargetPosChange(); }

void BotAimBow::TargetPosChange() {
  corrY = eng::Random::Range(kCorrYMin, kCorrYMax);
  Invoke("TargetPosChange", kRedrawEvery, [this] { TargetPosChange(); });
}

void BotAimBow::OnFrame() {
  eng::GameObject* shaft = bowShaftTran.get();
  eng::GameObject* target = targetTran.get();
  if (!shaft || !target) return;
  const float lift = Manager::MatchStarted(gameObject()->world()) ? 0.f : idleAimLift;
  const eng::Vec2 aim = target->position().xy() + eng::Vec2(0, corrY + lift);
  // Runs from the aim point back to the shaft, so a shaft at x 10 aiming level at x 0 gives 0
  // degrees, not 180.
  const eng::Vec2 d = shaft->position().xy() - aim;
  angle = eng::Atan2(d.y, d.x) * eng::kRad2Deg;
  // Plain number interpolation: no shortest-way wrap.
  angleSet = angleSet + (angle - angleSet) * eng::Clamp01(kTurnRate * eng::Time::delta());
  shaft->SetRotation(angleSet);
}

}  // namespace game
