/*
 * Decides what a collision of the arrow's head does: glance off, stick by its hinge, or wound the
 * player or a bot. The collision handler filters contacts, joins the hinge to what was struck,
 * then picks a wound path by the tag of the struck part's parent. Both paths share the hit
 * effects, which set close so that later contacts are ignored. Contacts that pass the early
 * returns also schedule the change of the hinge's break force.
 */
#include "game/archery/arrow_head.h"

#include "game/archery/arrow.h"
#include "game/archery/body_hit_color.h"
#include "game/archery/explosion_force.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/helmet.h"
#include "game/player/player_stats.h"

namespace game {
namespace {

void Activate(const eng::Ref<eng::GameObject>& o) {
  if (auto* g = o.get()) g->SetActive(true);
}

}  // namespace

void ArrowHead::OnCollisionBegin(eng::GameObject* other) {
  int layer = gameObject()->layer();
  if (layer == kLayerPlayerArrowOnBow || layer == kLayerBotArrowOnBow || close || !other) return;

  if (other->layer() == kLayerHelmet) {
    if (auto* helmet = other->GetComponent<Helmet>()) helmet->PushUp();
    eng::PlayRandomClip(audioSource.get(), armorHitAudio);
    // Fire and scatter heads carry on from a helmet with close unset, so they can still wound on a
    // later contact.
    if (!arrowFire && !arrowShotgun) {
      close = true;  // a plain head glances off and is done
      return;
    }
  }

  // A shot from before the match glances off the player: no wound, no stuck arrow.
  if (Arrow && Arrow->harmless && other->layer() == kLayerBody && other->parent() &&
      other->parent()->tag == Tags::kPlayer) {
    close = true;
    return;
  }

  if (other->name != Names::kArrowHead && other->name != Names::kArrowTail)
    if (auto* hinge = arrowHeadHinJo.get()) {
      // The struck body is connected before the hinge is enabled, so the joint never acts on an
      // earlier connection.
      hinge->SetConnectedBody(other->GetComponent<eng::Rigidbody2D>());
      hinge->SetEnabled(true);
      if (arrowShotgun) {
        hinge->SetEnabled(false);  // a scatter head never stays stuck
      } else if (auto* body = gameObject()->GetComponent<eng::Rigidbody2D>()) {
        body->SetBullet(false);  // a stuck head no longer needs costly continuous collision
      }
    }

  if (other->layer() == kLayerBody)
    if (auto* root = other->parent()) {
      float damage = Arrow ? Arrow->damage : 0.f;
      if (root->tag == Tags::kPlayer)
        PlayerPath(other, root, damage);
      else if (root->tag == Tags::kBot)
        BotPath(other, root, damage);
    }

  Invoke("BreakForceChange", kBreakForceChangeDelay, [this] { BreakForceChange(); });
}

void ArrowHead::PlayerPath(eng::GameObject* struck, eng::GameObject* root, float damage) {
  auto* stats = root->GetComponent<PlayerStats>();
  // Without stats nothing is spent: close stays false and the arrow keeps its damage.
  if (!stats) return;
  stats->hp = stats->hp - damage;
  if (struck->name == Names::kHead) stats->hp = stats->hp + damage * kHeadShotExtra;
  stats->lastHitHead = struck->name == Names::kHead;
  HitEffects(struck);
  if (arrowFire) {
    // The player does not burn: the fire arrow drops out of the wound at once.
    if (auto* hinge = arrowHeadHinJo.get()) hinge->SetBreakForce(0);
    eng::Destroy(bloodParObj.get());
  }
  if (arrowShotgun) {
    Activate(shotgunParObj);
    ScatterPush(struck);
  }
}

void ArrowHead::BotPath(eng::GameObject* struck, eng::GameObject* root, float damage) {
  auto* stats = root->GetComponent<BotStats>();
  if (!stats) return;
  stats->hp = stats->hp - damage;
  if (arrowFire) {
    stats->burningBool = true;
    // A body hit adds 1; a head hit adds 2 more below, so 3 in all.
    stats->burningX += 1;
    if (auto* f = fireParObj.get()) f->SetLocalPosition({0.2f, 0, -11});
  }
  if (arrowShotgun) Activate(shotgunParObj);
  if (struck->name == Names::kHead) {
    stats->hp = stats->hp + damage * kHeadShotExtra;
    if (arrowFire) stats->burningX += 2;
  }
  if (arrowShotgun) ScatterPush(struck);
  HitEffects(struck);
}

void ArrowHead::HitEffects(eng::GameObject* struck) {
  Activate(bloodParObj);
  // Zeroed on the shared arrow, so it wounds once; the callers work from their own copy of the
  // damage.
  if (auto* a = Arrow.get()) a->damage = 0;
  eng::PlayRandomClip(audioSource.get(), bodyHitAudio);
  struck->AddComponent<BodyHitColor>();
  close = true;
}

void ArrowHead::ScatterPush(eng::GameObject* struck) {
  auto* push = struck->AddComponent<ExplosionForce>();
  push->tran = expTran;
  // The recoil moves this head along its own right axis, apart from the push given to the struck
  // part.
  if (auto* rb = gameObject()->GetComponent<eng::Rigidbody2D>()) rb->AddForce(gameObject()->right() * kScatterRecoil);
}

void ArrowHead::BreakForceChange() {
  // A fire arrow keeps its break force, which PlayerPath has already set to 0 if it struck the
  // player.
  if (arrowFire) return;
  if (auto* hinge = arrowHeadHinJo.get()) hinge->SetBreakForce(hinge->breakForce() / kBreakForceDivisor);
}

}  // namespace game
