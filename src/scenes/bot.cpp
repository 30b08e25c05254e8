/*
 * Assembles the inactive templates of a bot archer, its standing block and its helmet, and clones
 * the first two into a live pair. One BotStats on the bot's root is shared by the limb, balance
 * and bow scripts, so BuildBot makes it first, then the figure whose parts those scripts sit on,
 * then the bow in the fist. The aim script and the bow arm come last because both need the
 * finished shaft. PlaceBot needs templates from BuildBotTemplates and joins each cloned block to
 * its own bot.
 */
#include "scenes/bot.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bot_bow_script.h"
#include "game/bots/balance_check.h"
#include "game/bots/block_bot.h"
#include "game/bots/bot_aim_bow.h"
#include "game/bots/bot_body_break.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/bot_stats.h"
#include "game/bots/hand_right0.h"
#include "game/bots/leg_left0.h"
#include "game/bots/leg_left1.h"
#include "game/bots/leg_right0.h"
#include "game/bots/leg_right1.h"
#include "game/bots/torso0.h"
#include "game/bots/torso2.h"
#include "game/match/names.h"
#include "scenes/arrows.h"
#include "scenes/art.h"
#include "scenes/bow.h"
#include "scenes/effects.h"
#include "scenes/figure.h"
#include "scenes/player.h"
#include "scenes/sounds.h"
#include "scenes/tuning.h"

namespace scenes {
namespace {

namespace tb = tuning::bot;
namespace tf = tuning::figure;
using eng::GameObject;
using eng::Vec2;

// Limb must offer the four fields set here. Each call gives the part its own blood emitter and
// audio source, and the script is returned so that the caller can adjust it.
template <class Limb>
Limb* AddLimb(GameObject* part, game::BotStats* stats) {
  auto* limb = part->AddComponent<Limb>();
  limb->BotStats = stats;
  limb->bloodParObj = MakeBlood(part, "tearBlood");
  limb->audioSource = part->AddComponent<eng::AudioSource>();
  limb->tearAudio = Sounds().tear;
  return limb;
}

// The five main joints follow the bot's health (a tear kills), and so does the
// neck: a weakened bot loses its head to a hard blow. The lower legs watch the
// balance.
void AddLimbs(const Figure& f, game::BotStats* stats) {
  AddLimb<game::Torso0>(f.torso[0], stats);
  AddLimb<game::Torso2>(f.torso[2], stats);
  AddLimb<game::HandRight0>(f.handRight[0], stats);
  // Only this thigh and the neck get a break floor here; the other limbs keep their class's own
  // value.
  AddLimb<game::LegLeft0>(f.legLeft[0], stats)->breakForceMin = tb::kLegLeft0Floor;
  AddLimb<game::LegRight0>(f.legRight[0], stats);
  AddLimb<game::BotBodyBreak>(f.head, stats)->breakForceMin = tb::kNeckFloor;
  // The lower legs take no blood or tear sound, so they bypass AddLimb; both scripts must exist
  // before BalanceCheck is linked to them.
  auto* legLeft1 = f.legLeft[1]->AddComponent<game::LegLeft1>();
  legLeft1->BotStats = stats;
  auto* legRight1 = f.legRight[1]->AddComponent<game::LegRight1>();
  legRight1->BotStats = stats;
  auto* balance = f.torso[1]->AddComponent<game::BalanceCheck>();
  balance->BotStats = stats;
  balance->LegLeft1 = legLeft1;
  balance->LegRight1 = legRight1;
}

// The bow in the left fist, shooting left; its arrow template is its child.
BowParts BuildBotBow(eng::World& w, const Figure& f, game::BotStats* stats) {
  // Shifting the bow by +0.32 cancels the grip's -0.32 in the unturned shaft, so the grip lands on
  // the fist's centre. The empty stringSorting puts the string at 19, one above the default 18.
  BowParts bow = BuildBow(w, f.fistLeft,
                          {.at = {-BowGrip().x, 0},
                           .shaftRotation = 0,
                           .picture = Art().botBow,
                           .tip = tb::kBowTip,
                           .minDrawX = tb::kMinDrawX,
                           .maxDrawX = tb::kMaxDrawX,
                           .stringSorting = {}});
  bow.bow->name = game::Names::kBow0;
  GameObject* arrow = BuildArrowTemplate(w, BotArrowDef(), bow.bow);
  auto* bowScript = bow.bow->AddComponent<game::BotBowScript>();
  LinkBow(*bowScript, bow, arrow);
  bowScript->FireSpeed = tb::kFireSpeed;
  bowScript->timeToStep0 = tb::kTimeToStep0;
  bowScript->timeToStep2 = tb::kTimeToStep2;
  bowScript->fireRate = tb::kFireRate;
  bowScript->BotStats = stats;
  return bow;
}

GameObject* BuildBot(eng::World& w) {
  GameObject* root = w.CreateObject("botTemplate");
  // Switched off before any component is added; PlaceBot switches on the clone, not this object.
  root->SetActive(false);
  root->tag = game::Tags::kBot;
  auto* stats = root->AddComponent<game::BotStats>();
  stats->hp = tb::kHp;
  stats->audioSource = root->AddComponent<eng::AudioSource>();
  stats->botDeadAudio = Sounds().botDeath;

  // Facing -1 gives the bow arm rotation 0 and flips the head and torso pictures. With no shoulder
  // bodies given, both arms hang on the chest.
  Figure f = BuildFigure(w, root,
                         {.art = &Art().bot,
                          .facing = -1,
                          .mainBreak = tb::kMainJointBreak,
                          .neckBreak = tb::kNeckBreak,
                          .limbBreak = tb::kLimbBreak});
  LinkFigureParts(*stats, f);
  AddLimbs(f, stats);
  BowParts bow = BuildBotBow(w, f, stats);

  auto* aim = root->AddComponent<game::BotAimBow>();
  aim->bowShaftTran = bow.shaft;
  LinkBowArm(f.handLeft[0], bow);
  return root;
}

// The block's origin lies 8 below the bot's root; its stand's top meets the feet.
GameObject* BuildBlock(eng::World& w) {
  const ArtSet& art = Art();
  // Top of the stand in the block's frame: the feet's height under the bot's root, raised by the
  // drop to the block. With a drop of 8 and feet at -3 it would be 4.99; the 0.01 keeps the stand
  // just clear of the feet.
  const float standTop = game::BotSpawn::kBlockBelow + tf::kFeetY - 0.01f;
  GameObject* block = w.CreateObject("blockTemplate");
  block->SetActive(false);
  auto* rb = block->AddComponent<eng::Rigidbody2D>();
  // A kinematic body ignores gravity and forces, so the mass set next counts only once the body
  // turns dynamic.
  rb->SetBodyType(eng::BodyType::Kinematic);
  rb->SetMass(tb::kBlockMass);
  auto* pillar = block->AddComponent<eng::SpriteRenderer>();
  pillar->sprite = art.pillar;
  pillar->size = {1.5f, tb::kPillarDepth};
  // The offset is the picture's centre, so half the depth is taken off to put the pillar's upper
  // edge at the stand's underside.
  pillar->offset = {0, standTop - tb::kStandThickness - tb::kPillarDepth / 2};
  pillar->sortingOrder = 2;
  block->AddComponent<game::BlockBot>();

  GameObject* stand = w.CreateObject(game::Names::kBotStand, block);
  // Position and size go by the box's centre and full extent, hence half the thickness here and
  // twice the half width below.
  stand->SetLocalPosition({0, standTop - tb::kStandThickness / 2, 0});
  auto* box = stand->AddComponent<eng::BoxCollider2D>();
  box->SetSize({2 * tb::kStandHalfWidth, tb::kStandThickness});
  box->SetFriction(1);
  auto* top = stand->AddComponent<eng::SpriteRenderer>();
  top->sprite = art.stand;
  top->size = {2 * tb::kStandHalfWidth, tb::kStandThickness};
  top->sortingOrder = 3;
  return block;
}

}  // namespace

BotTemplates BuildBotTemplates(eng::World& w) {
  BotTemplates t;
  t.bot = BuildBot(w);
  t.block = BuildBlock(w);
  t.helmet = BuildHelmet(w, "helmetTemplate", nullptr, {0, 0}, tb::kHelmetMass);
  // The other two builders switch off their own objects; the helmet is switched off here.
  t.helmet->SetActive(false);
  return t;
}

GameObject* PlaceBot(eng::World& w, const BotTemplates& t, Vec2 spot) {
  GameObject* bot = w.Instantiate(t.bot, {spot, 0}, 0);
  bot->name = game::Names::kBot;
  bot->SetActive(true);
  GameObject* block =
      w.Instantiate(t.block, {spot.x, spot.y - game::BotSpawn::kBlockBelow, game::BotSpawn::kBlockDepth}, 0);
  block->SetActive(true);
  // The link joins two separately cloned objects, so it is set anew for each pair; BuildBlock
  // leaves it unset on the template.
  block->GetComponent<game::BlockBot>()->BotStats = bot->GetComponent<game::BotStats>();
  return bot;
}

}  // namespace scenes
