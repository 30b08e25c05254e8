/*
 * Places enemy bots in two stages. Spawn draws a spot, parks the check box there and starts a
 * timer; CheckSpace, called while something is in the way, starts that over with a new spot. When
 * the timer runs out, SpawnConfirm clones the inactive templates, raises the clone's strengths by
 * the score, activates it and reports it to the match. botSpawnPos carries the spot from one stage
 * to the other.
 */
#include "game/bots/bot_spawn.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "game/archery/arrow.h"
#include "game/archery/bot_bow_script.h"
#include "game/bots/block_bot.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/match_events.h"
#include "game/match/names.h"
#include "game/player/helmet.h"

namespace game {

namespace {

// A step time after its raise, held between a fresh random floor and 99.
float ClampStepTime(float t) {
  // The floor is drawn anew on each call, so the two step times of one bow can bottom out at
  // different values. A time of 1.2 lowered by 1.0 at score 10 gives 0.2 and comes back as the
  // floor.
  const float floor = eng::Random::Range(BotSpawn::kStepFloorMin, BotSpawn::kStepFloorMax);
  return eng::Clamp(t, floor, BotSpawn::kStepCeiling);
}

eng::GameObject* Child(eng::GameObject* parent, const char* name) { return parent ? parent->FindChild(name) : nullptr; }

}  // namespace

void BotSpawn::OnStart() {
  if (chislo % 2 == 0) eng::Log(std::to_string(chislo));
}

void BotSpawn::Spawn() {
  const float x = eng::Random::Range(kSpotXMin, kSpotXMax);
  const float y = eng::Random::Range(kSpotYMin, kSpotYMax);
  botSpawnPos = {x, y};
  eng::GameObject* box = checkBox.get();
  // Moved before it is switched on, so the box does not begin testing at the previous bot's spot.
  if (box) box->SetPosition(eng::Vec3(x, y, 0));
  Invoke("SpawnConfirm", kWait, [this] { SpawnConfirm(); });
  if (box) box->SetActive(true);
}

void BotSpawn::CheckSpace() {
  // Without this the earlier timer would still fire and confirm the newly drawn spot before it had
  // been free for its full second.
  CancelInvoke("SpawnConfirm");
  Spawn();
}

// Dropped from high above the spot, a helmet fell for a second or more while the
// new bot settled and leant into its aim, and a third of them slid off. It now
// starts just over the head, where the head is, and sits before the bot moves.
void BotSpawn::DropHelmet(const eng::GameObject& helmetTmpl, game::BotStats* stats, eng::Vec2 spot) {
  eng::Vec3 at(spot.x, kHelmetY, kHelmetDepth);
  if (const eng::GameObject* head = stats ? stats->head.get() : nullptr)
    at = eng::Vec3(head->position().x, head->position().y + kHelmetOverHead, kHelmetDepth);
  eng::GameObject* helmet = eng::Instantiate(&helmetTmpl, at, 0);
  // Linked while the helmet is still inactive, so the head is known by the time its behaviour
  // starts.
  if (auto* h = helmet->GetComponent<Helmet>()) h->headTf = stats ? stats->head.get() : nullptr;
  helmet->SetActive(true);
}

void BotSpawn::SpawnConfirm() {
  eng::GameObject* botTmpl = botTemplate.get();
  eng::GameObject* blockTmpl = blockTemplate.get();
  if (!botTmpl || !blockTmpl) return;
  // A missing manager counts as score 0, which leaves the template's strengths unraised. At score
  // 5 a bot gains 3 hit points, 140 break force per listed joint and 40 mass per lower leg.
  const float s = static_cast<float>(Manager.get() ? Manager->score : 0);
  const eng::Vec2 p = botSpawnPos;

  eng::GameObject* bot = eng::Instantiate(botTmpl, eng::Vec3(p, 0), 0);
  eng::GameObject* block =
      eng::Instantiate(blockTmpl, eng::Vec3(p.x, p.y - kBlockBelow, kBlockDepth + eng::Time::delta()), 0);

  // Every raise lands before activation, so what the clone captures includes it.
  game::BotStats* stats = bot->GetComponent<game::BotStats>();
  // BotStats copies hp into hpStart when it starts, so a raise made here still gives a health
  // ratio of 1.
  if (stats) stats->hp += s * kHpPerScore;
  for (const char* name : {Names::kTorso0, Names::kHandRight0, Names::kTorso2, Names::kLegLeft0, Names::kLegRight0})
    if (auto* part = bot->FindChild(name))
      if (auto* hinge = part->GetComponent<eng::HingeJoint2D>())
        hinge->SetBreakForce(hinge->breakForce() + s * kBreakForcePerScore);
  // The ballast step caps the applied mass at 100, yet a larger start mass still keeps a wounded
  // leg heavier: 120 at ratio 0.5 gives 60.
  for (const char* name : {Names::kLegLeft1, Names::kLegRight1})
    if (auto* part = bot->FindChild(name))
      if (auto* body = part->GetComponent<eng::Rigidbody2D>()) body->SetMass(body->mass() + s * kLegMassPerScore);

  // Child passes null through, so a missing fist or bow just skips the bow's raises.
  eng::GameObject* bowObj = Child(Child(bot, Names::kFistLeft), Names::kBow0);
  if (auto* bow = bowObj ? bowObj->GetComponent<BotBowScript>() : nullptr) {
    bow->timeToStep0 = ClampStepTime(bow->timeToStep0 + s * kStep0PerScore);
    bow->timeToStep2 = ClampStepTime(bow->timeToStep2 + s * kStep2PerScore);
    bow->fireRate += s * kFireRatePerScore;
    if (auto* arrowObj = Child(bowObj, Names::kArrow0))
      if (auto* arrow = arrowObj->GetComponent<game::Arrow>()) arrow->damage += s * kDamagePerScore;
    bow->FireSpeed = eng::Random::Range(kFireSpeedMin, kFireSpeedMax);
  }

  if (s >= kHelmetFromScore)
    if (auto* helmetTmpl = helmetTemplate.get()) DropHelmet(*helmetTmpl, stats, p);
  bot->SetActive(true);
  block->SetActive(true);

  // BlockBot takes a missing BotStats for a dead bot and would schedule its release, so this link
  // must be set before the block's first frame.
  if (auto* blockBot = block->GetComponent<BlockBot>()) blockBot->BotStats = stats;
  bot->name = Names::kBot;
  if (auto* box = checkBox.get()) box->SetActive(false);
  // Balanced by the decrement in BotStats::Dead.
  if (auto* m = Manager.get()) m->numberEnemy += 1;
  MatchEvents::BotSpawned(*bot);
}

}  // namespace game
