/*
 * Frees a standing block by two separate routes. A repeating timer polls the bot for palsy and
 * only makes the body dynamic, while the frame step watches for death and schedules a release that
 * also stops the stand from supporting anything. The frame step destroys the block once its height
 * leaves the band.
 */
#include "game/bots/block_bot.h"

#include "engine/core/random.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"

namespace game {

void BlockBot::OnCreate() { rb = gameObject()->GetComponent<eng::Rigidbody2D>(); }

void BlockBot::OnStart() {
  time0 = eng::Random::Range(kCheckMin, kCheckMax);
  Invoke("Dynamic1", time0, [this] { Dynamic1(); });
  botStand = gameObject()->FindChild(Names::kBotStand);
}

void BlockBot::Dynamic1() {
  // Rearms itself with the interval drawn at start, so the polling goes on even after the body has
  // become dynamic.
  Invoke("Dynamic1", time0, [this] { Dynamic1(); });
  auto* stats = BotStats.get();
  if (stats && stats->palsyBool)
    if (auto* body = rb.get()) body->SetBodyType(eng::BodyType::Dynamic);
}

void BlockBot::Dynamic() {
  if (auto* body = rb.get()) body->SetBodyType(eng::BodyType::Dynamic);
  if (auto* stand = botStand.get())
    if (auto* box = stand->GetComponent<eng::BoxCollider2D>()) box->SetTrigger(true);
}

void BlockBot::OnFrame() {
  // A bot that is gone (removed after its fall) counts as dead.
  auto* stats = BotStats.get();
  const bool dead = !stats || stats->deadBool;
  if (dead && !q) {
    // Latched so that the release is scheduled once, not again on each frame the bot stays dead.
    q = true;
    Invoke("Dynamic", kReleaseDelay, [this] { Dynamic(); });
  }
  const float y = gameObject()->position().y;
  if (y < kBandMin || y > kBandMax) eng::Destroy(gameObject());
}

}  // namespace game
