#pragma once
// Small fixture scenes for the archery tests: an arrow template made the way the
// game's templates are (root, head, tail, check trigger), a bow with its anchors
// and string halves, and figure roots carrying their stats.
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/arrow.h"
#include "game/archery/arrow_check_box.h"
#include "game/archery/arrow_head.h"
#include "game/archery/bot_bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace archerytest {

using namespace eng;

constexpr float kFrame = 1.f / 60;

inline void RunFor(World& w, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) w.Frame(kFrame);
}

inline AudioClip Clip(const std::string& name) {
  auto c = std::make_shared<AudioClipData>();
  c->name = name;
  c->samples.assign(16, 0);
  return c;
}

struct ArrowParts {
  GameObject* root = nullptr;
  GameObject* head = nullptr;
  GameObject* tail = nullptr;
  GameObject* check = nullptr;
  GameObject* flame = nullptr;     // Arrow's fireParObj
  GameObject* kindle = nullptr;    // Arrow's fireKindleParObj
  GameObject* blood = nullptr;     // ArrowHead's bloodParObj
  GameObject* headFire = nullptr;  // ArrowHead's fireParObj
  GameObject* burst = nullptr;     // ArrowHead's shotgunParObj
  game::Arrow* arrow = nullptr;
  game::ArrowHead* arrowHead = nullptr;
};

inline GameObject* Effect(World& w, const std::string& name, GameObject* parent) {
  auto* o = w.CreateObject(name, parent);
  o->SetActive(false);
  return o;
}

inline GameObject* Piece(World& w, const std::string& name, GameObject* root, float x, int layer) {
  auto* o = w.CreateObject(name, root);
  o->SetLocalPosition({x, 0, 0});
  o->SetLayer(layer);
  auto* rb = o->AddComponent<Rigidbody2D>();
  rb->SetBodyType(BodyType::Kinematic);
  rb->SetMass(0.02f);
  o->AddComponent<CircleCollider2D>()->SetRadius(0.05f);
  auto* fix = o->AddComponent<FixedJoint2D>();
  fix->SetConnectedBody(root->GetComponent<Rigidbody2D>());
  return o;
}

// An arrow template: shaft along x with the head at -x (arrows leave along the
// shaft's -x), head and tail on fixed joints, a check trigger. Inactive unless
// `active` is set.
inline ArrowParts BuildArrow(World& w, const std::string& name, int layer = game::kLayerPlayerArrowOnBow,
                             bool active = false) {
  ArrowParts p;
  p.root = w.CreateObject(name);
  p.root->SetActive(active);
  p.root->SetLayer(layer);
  auto* rb = p.root->AddComponent<Rigidbody2D>();
  rb->SetBodyType(BodyType::Kinematic);
  rb->SetMass(0.2f);
  p.root->AddComponent<BoxCollider2D>()->SetSize({1.f, 0.05f});
  auto* rootAudio = p.root->AddComponent<AudioSource>();
  p.arrow = p.root->AddComponent<game::Arrow>();

  p.head = Piece(w, game::Names::kArrowHead, p.root, -0.55f, layer);
  p.tail = Piece(w, game::Names::kArrowTail, p.root, 0.55f, layer);
  auto* headAudio = p.head->AddComponent<AudioSource>();
  p.arrowHead = p.head->AddComponent<game::ArrowHead>();
  auto* headHinge = p.head->AddComponent<HingeJoint2D>();
  headHinge->SetEnabled(false);
  headHinge->SetBreakForce(500);
  p.tail->AddComponent<HingeJoint2D>()->SetConnectedBody(rb);

  p.check = w.CreateObject("check", p.root);
  p.check->SetLayer(layer);
  auto* trig = p.check->AddComponent<BoxCollider2D>();
  trig->SetTrigger(true);
  p.check->AddComponent<game::ArrowCheckBox>()->Arrow = p.arrow;

  p.flame = Effect(w, "flame", p.root);
  p.kindle = Effect(w, "kindle", p.root);
  p.blood = Effect(w, "blood", p.head);
  p.headFire = Effect(w, "headFire", p.head);
  p.burst = Effect(w, "burst", p.head);

  game::Arrow& a = *p.arrow;
  a.damage = 2;
  a.arrowObj = p.root;
  a.arrowHeadObj = p.head;
  a.arrowTailObj = p.tail;
  a.arrowCheckBox = p.check;
  a.arrowHeadFixJo = p.head->GetComponent<FixedJoint2D>();
  a.arrowTailFixJo = p.tail->GetComponent<FixedJoint2D>();
  a.tran = p.root;
  a.arrowHeadCirCo = p.head->GetComponent<CircleCollider2D>();
  a.arrowTailCirCo = p.tail->GetComponent<CircleCollider2D>();
  a.fireParObj = p.flame;
  a.fireKindleParObj = p.kindle;
  a.audioSource = rootAudio;
  a.arrowKindleAudio = {Clip("kindle")};
  a.releaseTime = 0.2f;

  game::ArrowHead& h = *p.arrowHead;
  h.Arrow = p.arrow;
  h.arrowHeadHinJo = headHinge;
  h.bloodParObj = p.blood;
  h.fireParObj = p.headFire;
  h.shotgunParObj = p.burst;
  h.audioSource = headAudio;
  h.bodyHitAudio = {Clip("body")};
  h.armorHitAudio = {Clip("armor")};
  h.expTran = p.head;
  return p;
}

// Finds the parts of a clone of BuildArrow's template.
inline ArrowParts PartsOf(GameObject* root) {
  ArrowParts p;
  p.root = root;
  p.head = root->FindChild(game::Names::kArrowHead);
  p.tail = root->FindChild(game::Names::kArrowTail);
  p.check = root->FindChild("check");
  p.flame = root->FindChild("flame");
  p.kindle = root->FindChild("kindle");
  p.arrow = root->GetComponent<game::Arrow>();
  if (p.head) {
    p.blood = p.head->FindChild("blood");
    p.headFire = p.head->FindChild("headFire");
    p.burst = p.head->FindChild("burst");
    p.arrowHead = p.head->GetComponent<game::ArrowHead>();
  }
  return p;
}

inline LineRenderer* StringHalf(World& w, GameObject* string, const std::string& name) {
  return w.CreateObject(name, string)->AddComponent<LineRenderer>();
}

// A bot's bow: rest anchor at (bx, 0), full draw 2 units to the left, shaft turned
// to 180 degrees so that it lines up with the draw; the arrow template is the
// bow's child "Arrow (0)". The figure's stats sit on a root "bot".
struct BotBow {
  GameObject* bow = nullptr;
  GameObject* shaft = nullptr;
  GameObject* string = nullptr;
  GameObject* minAnchor = nullptr;
  GameObject* maxAnchor = nullptr;
  game::BotBowScript* script = nullptr;
  game::BotStats* stats = nullptr;
  ArrowParts arrow;
};

inline BotBow BuildBotBow(World& w, float bx = 0) {
  BotBow b;
  auto* root = w.CreateObject(game::Names::kBot);
  root->tag = game::Tags::kBot;
  b.stats = root->AddComponent<game::BotStats>();
  b.stats->hp = 10;

  b.bow = w.CreateObject(game::Names::kBow0);
  b.bow->SetPosition(Vec3{bx, 0, 0});
  b.bow->AddComponent<AudioSource>();
  b.shaft = w.CreateObject("shaft", b.bow);
  b.shaft->SetRotation(180);
  b.string = w.CreateObject("string", b.bow);
  StringHalf(w, b.string, "upper");
  StringHalf(w, b.string, "lower");
  auto* top = w.CreateObject("top", b.bow);
  top->SetLocalPosition({0, 1, 0});
  auto* bottom = w.CreateObject("bottom", b.bow);
  bottom->SetLocalPosition({0, -1, 0});
  b.minAnchor = w.CreateObject("min", b.bow);
  b.maxAnchor = w.CreateObject("max", b.bow);
  b.maxAnchor->SetLocalPosition({-2, 0, 0});
  b.arrow = BuildArrow(w, game::Names::kArrow0);
  b.arrow.root->SetParent(b.bow, false);
  b.arrow.root->SetLocalPosition({0, 0, 0});

  b.script = b.bow->AddComponent<game::BotBowScript>();
  game::BotBowScript& s = *b.script;
  s.BowShaft = b.shaft;
  s.BowString = b.string;
  s.TopAnchor = top;
  s.BottomAnchor = bottom;
  s.MinDrawAnchor = b.minAnchor;
  s.MaxDrawAnchor = b.maxAnchor;
  s.Arrow = b.arrow.root;
  s.FireSpeed = 20;
  s.timeToStep0 = 1;
  s.timeToStep2 = 1;
  s.fireRate = 1;
  s.BotStats = b.stats;
  return b;
}

// Counts the live clones of a template name ("X(Clone)").
inline int Clones(World& w, const std::string& name) {
  int n = 0;
  for (GameObject* o : w.Objects())
    if (o->name == name + "(Clone)" && !o->destroyPending()) ++n;
  return n;
}

}  // namespace archerytest
