/*
 * Picks a look and reads the stored spares at start, then watches the helmet's height every frame.
 * Below the fall line a player's helmet spends a spare and returns above the head; without one, or
 * on another figure, the object is destroyed. Spending lowers only the count in memory, not the
 * stored one.
 */
#include "game/player/helmet.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/storage/settings.h"
#include "game/match/format.h"
#include "game/match/names.h"

namespace game {

int Helmet::PickLook(int n) {
  if (n <= 0) return -1;
  if (n == 1) return 0;
  // The upper bound is exclusive: four looks give 0 to 2.
  return eng::Random::RangeInt(0, n - 1);
}

void Helmet::OnStart() {
  tf = gameObject();
  rb = gameObject()->GetComponent<eng::Rigidbody2D>();
  // Read for every helmet; the player flag in OnFrame decides who may spend them.
  helmets = static_cast<float>(eng::Settings::GetInt(Keys::kHelmetPoint));
  const int look = PickLook(static_cast<int>(images.size()));
  if (auto* r = spriteHemet.get(); r && look >= 0) r->sprite = images[look];
}

void Helmet::PushUp() {
  auto* self = tf.get() ? tf.get() : gameObject();
  if (auto* body = rb.get()) body->AddForce(self->up() * kPushForce);
}

void Helmet::OnFrame() {
  eng::GameObject* self = gameObject();
  const eng::Vec3 pos = self->position();
  if (pos.y >= kFallY) return;

  if (helmets > 0 && player) {
    eng::Log(FormatGeneral(pos.y));
    helmets -= 1;
    // Static and back stops it dead: velocity and pending forces are dropped.
    if (auto* body = rb.get()) {
      body->SetBodyType(eng::BodyType::Static);
      body->SetBodyType(eng::BodyType::Dynamic);
    }
    self->SetRotation(kDropTurnDeg);
    // A missing head leaves the helmet over its own x.
    const float x = headTf.get() ? headTf->position().x : pos.x;
    self->SetPosition(eng::Vec3(x, kDropY, pos.z));
    return;
  }
  eng::Destroy(self);
}

}  // namespace game
