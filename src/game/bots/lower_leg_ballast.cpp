/*
 * Rescales a lower leg's mass each frame from the reference mass taken at start. Other code may
 * lower massStart later, and the next frame picks it up.
 */
#include "game/bots/lower_leg_ballast.h"

#include <cmath>

#include "game/bots/bot_stats.h"

namespace game {

float LowerLegBallast::ClampedMass(float start, float ratio) {
  // A start of 60 at ratio 0.5 gives 30; hit points below 0 make the product negative, which the
  // clamp lifts to 2.
  const float m = start * ratio;
  if (std::isnan(m)) return kMassMin;
  return eng::Clamp(m, kMassMin, kMassMax);
}

void LowerLegBallast::OnStart() {
  rb = gameObject()->GetComponent<eng::Rigidbody2D>();
  if (auto* body = rb.get()) massStart = body->mass();
}

void LowerLegBallast::OnFrame() {
  auto* body = rb.get();
  auto* stats = BotStats.get();
  if (!body || !stats) return;
  body->SetMass(ClampedMass(massStart, stats->HealthRatio()));
}

}  // namespace game
