#pragma once
// Small fixture scenes for the bot behaviours: the "total" object with the match
// manager and the spawner, a bot figure with its limb, ballast and balance
// scripts, its standing block, a check box and a helmet template.
//
// Bodies float (gravity scale 0) so positions change only when a test moves
// them; each hinge hangs on a fixed world point.
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/arrow.h"
#include "game/archery/bot_bow_script.h"
#include "game/bots/balance_check.h"
#include "game/bots/block_bot.h"
#include "game/bots/bot_body_break.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/bot_stats.h"
#include "game/bots/check_box.h"
#include "game/bots/hand_right0.h"
#include "game/bots/leg_left0.h"
#include "game/bots/leg_left1.h"
#include "game/bots/leg_right0.h"
#include "game/bots/leg_right1.h"
#include "game/bots/torso0.h"
#include "game/bots/torso2.h"
#include "game/match/manager.h"
#include "game/player/hand_left0.h"
#include "game/player/helmet.h"

namespace bots_fixture {

using eng::GameObject;
using eng::Vec3;

constexpr float kFrame = 1.f / 60;

// Template values of the fixture bot.
struct BotValues {
  float hp = 10;
  float jointBreakForce = 1000;  // on the five strengthened joints
  float legMass = 40;            // each lower leg
  float breakForceMin = 250;     // LegLeft0's floor
  float timeToStep0 = 2.5f;
  float timeToStep2 = 2.0f;
  float fireRate = 1;
  float fireSpeed = 80;
  float arrowDamage = 1;
  bool withBow = true;  // "fistLeft"/"Bow (0)"/"Arrow (0)"
};

inline eng::AudioClip Clip(const std::string& name) {
  auto d = std::make_shared<eng::AudioClipData>();
  d->name = name;
  d->samples.assign(16, 0);
  return d;
}

inline eng::Rigidbody2D* FloatingBody(GameObject* o, float mass = 1) {
  auto* rb = o->AddComponent<eng::Rigidbody2D>();
  rb->SetGravityScale(0);
  rb->SetMass(mass);
  return rb;
}

inline eng::HingeJoint2D* Hinge(GameObject* o, float breakForce) {
  auto* h = o->AddComponent<eng::HingeJoint2D>();
  h->SetLimits(-30, 30);
  h->SetUseLimits(true);
  h->SetBreakForce(breakForce);
  return h;
}

template <class Limb>
Limb* AddLimb(GameObject* part, game::BotStats* stats) {
  auto* limb = part->AddComponent<Limb>();
  limb->BotStats = stats;
  auto* blood = part->world().CreateObject("blood", part);
  blood->SetActive(false);
  limb->bloodParObj = blood;
  limb->audioSource = part->AddComponent<eng::AudioSource>();
  limb->tearAudio = {Clip("tear0"), Clip("tear1")};
  return limb;
}

// The thirteen parts in the order the vitals list them, with their scene names.
inline const std::vector<std::string>& PartNames() {
  static const std::vector<std::string> names = {
      "head",      "handLeft (0)", "handLeft (1)", "handRight (0)", "handRight (1)", "torso (0)",   "torso (1)",
      "torso (2)", "torso (3)",    "legLeft (0)",  "legLeft (1)",   "legRight (0)",  "legRight (1)"};
  return names;
}

// A bot figure under `parent` (or at the root). Parts sit on layer 8; each has a
// floating body, a sprite and a hinge with limits; the head has no joint.
inline GameObject* MakeBot(eng::World& w, const std::string& name, Vec3 pos, const BotValues& v = {},
                           bool active = true) {
  GameObject* root = w.CreateObject(name);
  root->tag = "bot";
  if (!active) root->SetActive(false);
  root->SetPosition(pos);
  auto* stats = root->AddComponent<game::BotStats>();
  stats->hp = v.hp;
  stats->audioSource = root->AddComponent<eng::AudioSource>();
  stats->botDeadAudio = {Clip("death0"), Clip("death1")};

  std::vector<GameObject*> parts;
  for (size_t i = 0; i < PartNames().size(); ++i) {
    GameObject* p = w.CreateObject(PartNames()[i], root);
    p->SetLocalPosition({0, 3.f - 0.4f * static_cast<float>(i), 0});
    p->SetLayer(8);
    p->AddComponent<eng::SpriteRenderer>();
    const bool lowerLeg = PartNames()[i] == "legLeft (1)" || PartNames()[i] == "legRight (1)";
    FloatingBody(p, lowerLeg ? v.legMass : 1);
    if (i != 0) {
      const std::string& n = PartNames()[i];
      const bool strong =
          n == "torso (0)" || n == "handRight (0)" || n == "torso (2)" || n == "legLeft (0)" || n == "legRight (0)";
      Hinge(p, strong ? v.jointBreakForce : 5000);
    }
    parts.push_back(p);
  }
  stats->head = parts[0];
  stats->handLeft0 = parts[1];
  stats->handLeft1 = parts[2];
  stats->handRight0 = parts[3];
  stats->handRight1 = parts[4];
  stats->torso0 = parts[5];
  stats->torso1 = parts[6];
  stats->torso2 = parts[7];
  stats->torso3 = parts[8];
  stats->legLeft0 = parts[9];
  stats->legLeft1 = parts[10];
  stats->legRight0 = parts[11];
  stats->legRight1 = parts[12];

  parts[1]->AddComponent<game::HandLeft0>()->handLeft0Rigi = parts[1]->GetComponent<eng::Rigidbody2D>();
  AddLimb<game::Torso0>(parts[5], stats);
  AddLimb<game::HandRight0>(parts[3], stats);
  AddLimb<game::Torso2>(parts[7], stats);
  AddLimb<game::LegLeft0>(parts[9], stats)->breakForceMin = v.breakForceMin;
  AddLimb<game::LegRight0>(parts[11], stats);
  auto* legL = parts[10]->AddComponent<game::LegLeft1>();
  legL->BotStats = stats;
  auto* legR = parts[12]->AddComponent<game::LegRight1>();
  legR->BotStats = stats;
  auto* balance = parts[8]->AddComponent<game::BalanceCheck>();
  balance->BotStats = stats;
  balance->LegLeft1 = legL;
  balance->LegRight1 = legR;

  if (v.withBow) {
    GameObject* fist = w.CreateObject("fistLeft", root);
    GameObject* bowObj = w.CreateObject("Bow (0)", fist);
    auto* bow = bowObj->AddComponent<game::BotBowScript>();
    bow->timeToStep0 = v.timeToStep0;
    bow->timeToStep2 = v.timeToStep2;
    bow->fireRate = v.fireRate;
    bow->FireSpeed = v.fireSpeed;
    GameObject* arrowObj = w.CreateObject("Arrow (0)", bowObj);
    arrowObj->SetActive(false);
    arrowObj->AddComponent<game::Arrow>()->damage = v.arrowDamage;
  }
  return root;
}

inline game::BotStats* Stats(GameObject* bot) { return bot->GetComponent<game::BotStats>(); }
inline GameObject* Part(GameObject* bot, const std::string& name) { return bot->FindChild(name); }
inline eng::HingeJoint2D* HingeOf(GameObject* bot, const std::string& name) {
  return Part(bot, name)->GetComponent<eng::HingeJoint2D>();
}

// A standing block: a kinematic body with a solid stand child.
inline GameObject* MakeBlock(eng::World& w, const std::string& name, Vec3 pos, bool active = true) {
  GameObject* block = w.CreateObject(name);
  if (!active) block->SetActive(false);
  block->SetPosition(pos);
  auto* rb = block->AddComponent<eng::Rigidbody2D>();
  rb->SetBodyType(eng::BodyType::Kinematic);
  block->AddComponent<game::BlockBot>();
  GameObject* stand = w.CreateObject("bot_stand", block);
  stand->AddComponent<eng::BoxCollider2D>()->SetSize({2, 0.5f});
  return block;
}

// "total" with Manager and BotSpawn, the templates and the check box.
struct Duel {
  eng::World w;
  GameObject* total = nullptr;
  game::Manager* manager = nullptr;
  game::BotSpawn* spawn = nullptr;
  GameObject* botTemplate = nullptr;
  GameObject* blockTemplate = nullptr;
  GameObject* helmetTemplate = nullptr;
  GameObject* checkBox = nullptr;

  explicit Duel(const BotValues& v = {}) {
    total = w.CreateObject("total");
    manager = total->AddComponent<game::Manager>();
    spawn = total->AddComponent<game::BotSpawn>();
    spawn->Manager = manager;
    spawn->chislo = 1;  // odd: no start-up log line in every test
    botTemplate = MakeBot(w, "botTemplate", {0, 0, 0}, v, false);
    blockTemplate = MakeBlock(w, "blockTemplate", {0, 0, 0}, false);
    helmetTemplate = w.CreateObject("helmetTemplate");
    helmetTemplate->SetActive(false);
    FloatingBody(helmetTemplate, 0.5f);
    helmetTemplate->AddComponent<game::Helmet>();
    checkBox = w.CreateObject("checkBox");
    checkBox->SetActive(false);
    auto* kb = checkBox->AddComponent<eng::Rigidbody2D>();
    kb->SetBodyType(eng::BodyType::Kinematic);
    checkBox->AddComponent<eng::BoxCollider2D>()->SetTrigger(true);
    checkBox->AddComponent<game::CheckBox>()->BotSpawn = spawn;
    spawn->botTemplate = botTemplate;
    spawn->blockTemplate = blockTemplate;
    spawn->helmetTemplate = helmetTemplate;
    spawn->checkBox = checkBox;
  }

  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) w.Frame(dt);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  // Live objects named `name` (active or not, templates excluded by name).
  int Count(const std::string& name) const {
    int n = 0;
    for (GameObject* o : w.Objects())
      if (o->name == name && !o->destroyPending()) ++n;
    return n;
  }
  std::vector<GameObject*> All(const std::string& name) const {
    std::vector<GameObject*> out;
    for (GameObject* o : w.Objects())
      if (o->name == name && !o->destroyPending()) out.push_back(o);
    return out;
  }
};

// Bot values for a figure without a bow: neither it nor its successors shoot.
inline BotValues QuietBot() {
  BotValues v;
  v.withBow = false;
  return v;
}

// A duel with one bot standing in the scene, after its first frame.
struct OneBot : Duel {
  GameObject* bot;
  game::BotStats* stats;
  explicit OneBot(const BotValues& v = QuietBot()) : Duel(v) {
    bot = MakeBot(w, "bot", {10, 2, 0}, v);
    stats = Stats(bot);
    Frames(1);
  }
};

}  // namespace bots_fixture
