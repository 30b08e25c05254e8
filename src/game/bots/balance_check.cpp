/*
 * Watches its own object's tilt and, the first time it goes too far either way, passes palsy to
 * BotStats and a light reference mass to both lower legs, whose own frame step applies it.
 */
#include "game/bots/balance_check.h"

#include "game/bots/bot_stats.h"
#include "game/bots/leg_left1.h"
#include "game/bots/leg_right1.h"

namespace game {

void BalanceCheck::OnStart() { tf = gameObject(); }

void BalanceCheck::OnFrame() {
  eng::GameObject* self = tf.get();
  if (!self) return;
  const float z = self->localQuatZ();
  // A NaN fails both comparisons, so it counts as upright.
  if (!(z < -kTiltQuatZ || z > kTiltQuatZ)) return;
  if (auto* stats = BotStats.get()) stats->Palsy();
  if (auto* l = LegLeft1.get()) l->massStart = LowerLegBallast::kPalsyMass;
  if (auto* r = LegRight1.get()) r->massStart = LowerLegBallast::kPalsyMass;
  eng::Destroy(this);
}

}  // namespace game
