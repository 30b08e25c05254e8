#include "game/archery/body_hit_color.h"

#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace game {
namespace {

// A figure with no starting hit points has no health to return to.
float Ratio(float hp, float hpStart) { return hpStart > 0 ? hp / hpStart : 0.f; }

}  // namespace

void BodyHitColor::OnCreate() {
  if (auto* root = gameObject()->parent()) {
    if (root->name == Names::kPlayer) {
      if (auto* s = root->GetComponent<PlayerStats>()) z = Ratio(s->hp, s->hpStart);
    } else if (root->name == Names::kBot) {
      if (auto* s = root->GetComponent<BotStats>()) z = Ratio(s->hp, s->hpStart);
    }
  }
  z = eng::Clamp01(z);
}

void BodyHitColor::OnStart() {
  time = 1;
  sr = gameObject()->GetComponent<eng::SpriteRenderer>();
  x = 1;
  Invoke("Timer0", time, [this] { Timer0(); });
}

void BodyHitColor::Timer0() {
  x = -x;
  Invoke("Timer1", time * z, [this] { Timer1(); });
}

void BodyHitColor::Timer1() {
  x = 0;
  eng::GameObject* self = gameObject();
  // The oldest flash on the part goes, which need not be this one.
  eng::Destroy(self->GetComponent<BodyHitColor>());
  if (auto* root = self->parent(); root && root->tag == Tags::kBot)
    if (auto* s = root->GetComponent<BotStats>(); s && s->burningBool) self->AddComponent<BodyHitColor>();
}

void BodyHitColor::OnFrame() {
  auto* s = sr.get();
  if (!s) return;
  float d = static_cast<float>(x) * eng::Time::delta();
  s->color.r += d;
  s->color.g -= d;
  s->color.b -= d;
}

}  // namespace game
