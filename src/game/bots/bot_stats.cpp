#include "game/bots/bot_stats.h"

#include "engine/physics/physics.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/lower_leg_ballast.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/crumple.h"
#include "game/player/hand_left0.h"

namespace game {

float BotStats::HealthRatio() const {
  if (!(hpStart > 0)) return 0;
  return hp / hpStart;
}

void BotStats::OnCreate() {
  if (auto* total = eng::Find(Names::kTotal)) {
    Manager = total->GetComponent<game::Manager>();
    BotSpawn = total->GetComponent<game::BotSpawn>();
  }
}

void BotStats::OnStart() { hpStart = hp; }

void BotStats::OnFrame() {
  eng::GameObject* h = head.get();
  const eng::Vec3 headPos = h ? h->position() : eng::Vec3{};
  if (!deadBool && (hp <= 0 || (h && (headPos.y < kDeadBelowY || headPos.x > kDeadRightOfX)))) {
    Dead();
  } else if (h && headPos.y < kRemoveBelowY) {
    eng::Destroy(gameObject());
  }
  // Burning stops with death, including in the frame of death.
  if (burningBool && !deadBool) hp += burningX * -kBurnPerSecond * eng::Time::delta();
}

void BotStats::Dead() {
  deadBool = true;
  if (auto* m = Manager.get()) m->ScorePlus();
  SpawnStart();
  GoLimp(true);
  if (hp <= 0) eng::PlayRandomClip(audioSource.get(), botDeadAudio);
  if (auto* m = Manager.get()) m->numberEnemy -= 1;
}

void BotStats::Palsy() {
  palsyBool = true;
  SpawnStart();
  GoLimp(false);
}

void BotStats::SpawnStart() {
  if (spawnBool) return;
  if (auto* s = BotSpawn.get()) s->Spawn();
  spawnBool = true;
}

// The left arm stops following the bow, the joints lose their limits (a torn one
// is skipped), and head and legs leave the body layer so arrows stop counting.
void BotStats::GoLimp(bool withTorso) {
  if (auto* arm = handLeft0.get())
    if (auto* follow = arm->GetComponent<HandLeft0>()) eng::Destroy(follow);
  eng::GameObject* limp[] = {handLeft1.get(), handRight1.get(), withTorso ? torso0.get() : nullptr,
                             legLeft0.get(),  legLeft1.get(),   legRight0.get(),
                             legRight1.get()};
  for (eng::GameObject* part : limp)
    if (part)
      if (auto* hinge = part->GetComponent<eng::HingeJoint2D>()) hinge->SetUseLimits(false);
  for (eng::GameObject* part : {head.get(), legLeft0.get(), legLeft1.get(), legRight0.get(), legRight1.get()})
    if (part) part->SetLayer(kLayerDefault);
  // The body folds where it stands instead of waiting for its block to drop; the
  // ballast steps keep the legs light from here on, as after palsy.
  CrumpleFigure(*this, +1);
  for (eng::GameObject* leg : {legLeft1.get(), legRight1.get()})
    if (leg)
      if (auto* ballast = leg->GetComponent<LowerLegBallast>()) ballast->massStart = LowerLegBallast::kPalsyMass;
}

}  // namespace game
