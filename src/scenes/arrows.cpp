#include "scenes/arrows.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/arrow.h"
#include "game/archery/arrow_check_box.h"
#include "game/archery/arrow_head.h"
#include "game/match/names.h"
#include "scenes/art.h"
#include "scenes/effects.h"
#include "scenes/fletching.h"
#include "scenes/sounds.h"
#include "scenes/tuning.h"

namespace scenes {
namespace {

namespace t = tuning::arrows;
using eng::GameObject;

constexpr int kArrowSorting = 30;

eng::Rigidbody2D* PieceBody(GameObject* o, float mass) {
  auto* rb = o->AddComponent<eng::Rigidbody2D>();
  rb->SetBodyType(eng::BodyType::Kinematic);  // the bow moves it until the release
  rb->SetMass(mass);
  return rb;
}

eng::SpriteRenderer* Picture(GameObject* o, const eng::Sprite& sprite, eng::Vec2 size, int order) {
  auto* sr = o->AddComponent<eng::SpriteRenderer>();
  sr->sprite = sprite;
  sr->size = size;
  sr->sortingOrder = order;
  return sr;
}

// Head or tail: a small ball at one end of the shaft, welded to it.
GameObject* EndPiece(eng::World& w, const char* name, GameObject* root, eng::Rigidbody2D* rootBody, float x, float mass,
                     float fixBreak, int layer) {
  GameObject* o = w.CreateObject(name, root);
  o->SetLocalPosition({x, 0, 0});
  o->SetLayer(layer);
  PieceBody(o, mass);
  o->AddComponent<eng::CircleCollider2D>()->SetRadius(t::kPieceRadius);
  auto* fix = o->AddComponent<eng::FixedJoint2D>();
  fix->SetConnectedBody(rootBody);
  fix->SetBreakForce(fixBreak);
  return o;
}

// The objects of one arrow, as built; the links come after.
struct ArrowPieces {
  GameObject* root = nullptr;
  GameObject* head = nullptr;
  GameObject* tail = nullptr;
  GameObject* check = nullptr;
  eng::AudioSource* rootAudio = nullptr;
  eng::AudioSource* headAudio = nullptr;
  eng::HingeJoint2D* headHinge = nullptr;
  GameObject* blood = nullptr;
  GameObject* flame = nullptr;   // fire arrows only
  GameObject* kindle = nullptr;  // fire arrows only
  GameObject* burst = nullptr;   // scatter arrows only
  GameObject* expDir = nullptr;  // scatter arrows only
};

// The shaft: a kinematic body with the picture and a sense that stays off.
GameObject* Shaft(eng::World& w, const ArrowDef& def, GameObject* parent) {
  const float len = t::kLength;
  GameObject* root = w.CreateObject(def.name, parent);
  root->SetActive(false);
  root->SetLayer(def.layer);
  PieceBody(root, t::kShaftMass * def.massScale);
  // The shaft and tail only sense: the head alone strikes, so a stuck arrow's
  // shaft never grinds against the part it sits in.
  auto* shaftBox = root->AddComponent<eng::BoxCollider2D>();
  shaftBox->SetSize({len, 0.05f});
  shaftBox->SetOffset({-len / 2, 0});
  shaftBox->SetTrigger(true);
  // Nothing listens to the shaft and tail senses and, being triggers, they carry
  // no mass; switched off they spare Box2D thousands of overlap tests among
  // stuck arrows. They are there for the arrow to switch off when it breaks.
  shaftBox->SetEnabled(false);
  return root;
}

ArrowPieces BuildPieces(eng::World& w, const ArrowDef& def, GameObject* parent, game::Arrow*& arrow) {
  const ArtSet& art = Art();
  const float fixBreak = t::kFixBreak * def.massScale;
  const float len = t::kLength;
  ArrowPieces p;
  p.root = Shaft(w, def, parent);
  auto* rootBody = p.root->GetComponent<eng::Rigidbody2D>();
  p.rootAudio = p.root->AddComponent<eng::AudioSource>();
  // Drawn thicker than the body that flies (pictures only): readable at phone size.
  Picture(p.root, art.shaft, {len, 0.2f * std::sqrt(def.massScale)}, kArrowSorting)->offset = {-len / 2, 0};
  arrow = p.root->AddComponent<game::Arrow>();

  // Children 0 and 1 by order: the bow gives the head, then the root, its velocity.
  // The root sits at the nock, so a drawn arrow reaches from the string to the bow.
  p.head =
      EndPiece(w, game::Names::kArrowHead, p.root, rootBody, -len, t::kHeadMass * def.massScale, fixBreak, def.layer);
  p.head->GetComponent<eng::Rigidbody2D>()->SetBullet(true);  // fast heads would tunnel through a torso
  p.tail =
      EndPiece(w, game::Names::kArrowTail, p.root, rootBody, -0.08f, t::kTailMass * def.massScale, fixBreak, def.layer);
  auto* feathers = p.tail->AddComponent<Fletching>();  // drag behind the centre of mass: flies nose-first
  feathers->body = p.tail->GetComponent<eng::Rigidbody2D>();
  feathers->drag = t::kFletchingDrag;
  p.tail->GetComponent<eng::CircleCollider2D>()->SetTrigger(true);
  p.tail->GetComponent<eng::CircleCollider2D>()->SetEnabled(false);
  p.tail->AddComponent<eng::HingeJoint2D>()->SetConnectedBody(rootBody);  // holds the fletching while nocked
  Picture(p.head, def.headSprite, {0.32f, 0.32f}, kArrowSorting + 1);
  Picture(p.tail, art.tail, {0.36f, 0.27f}, kArrowSorting + 1);

  p.headAudio = p.head->AddComponent<eng::AudioSource>();
  p.headHinge = p.head->AddComponent<eng::HingeJoint2D>();
  p.headHinge->SetEnabled(false);
  p.headHinge->SetBreakForce(t::kHeadHingeBreak * def.massScale);
  return p;
}

// The check trigger: anything leaving it frees the arrow from the bow's layer early.
GameObject* CheckTrigger(eng::World& w, const ArrowDef& def, GameObject* root, game::Arrow* arrow) {
  GameObject* check = w.CreateObject("check", root);
  check->SetLayer(def.layer);
  auto* checkBox = check->AddComponent<eng::BoxCollider2D>();
  checkBox->SetSize({t::kLength * 1.2f, 0.3f});
  checkBox->SetOffset({-t::kLength / 2, 0});
  checkBox->SetTrigger(true);
  check->AddComponent<game::ArrowCheckBox>()->Arrow = arrow;
  return check;
}

void AddEffects(eng::World& w, const ArrowDef& def, ArrowPieces& p) {
  p.blood = MakeBlood(p.head);
  p.flame = def.fire ? MakeFlame(p.head) : nullptr;
  p.kindle = def.fire ? MakeKindle(p.head) : nullptr;
  p.burst = def.scatter ? MakeBurst(p.head) : nullptr;
  // The scatter push throws a part along this frame's right: the flight direction.
  if (def.scatter) {
    p.expDir = w.CreateObject("expDir", p.head);
    p.expDir->SetLocalRotation(180);
  }
}

void LinkArrow(game::Arrow& a, const ArrowDef& def, const ArrowPieces& p) {
  a.damage = def.damage;
  a.arrowObj = p.root;
  a.arrowHeadObj = p.head;
  a.arrowTailObj = p.tail;
  a.arrowCheckBox = p.check;
  a.arrowHeadFixJo = p.head->GetComponent<eng::FixedJoint2D>();
  a.arrowTailFixJo = p.tail->GetComponent<eng::FixedJoint2D>();
  a.tran = p.root;
  a.arrowHeadCirCo = p.head->GetComponent<eng::CircleCollider2D>();
  a.arrowTailCirCo = p.tail->GetComponent<eng::CircleCollider2D>();
  a.fireParObj = p.flame;
  a.fireKindleParObj = p.kindle;
  a.arrowFire = def.fire;
  a.audioSource = p.rootAudio;
  a.arrowKindleAudio = Sounds().kindle;
  a.releaseTime = t::kReleaseTime;
}

void LinkHead(game::ArrowHead& h, game::Arrow* arrow, const ArrowDef& def, const ArrowPieces& p) {
  h.Arrow = arrow;
  h.arrowHeadHinJo = p.headHinge;
  h.bloodParObj = p.blood;
  h.fireParObj = p.flame;
  h.shotgunParObj = p.burst;
  h.audioSource = p.headAudio;
  h.bodyHitAudio = Sounds().bodyHit;
  h.armorHitAudio = Sounds().armorHit;
  h.arrowFire = def.fire;
  h.arrowShotgun = def.scatter;
  h.expTran = p.expDir;
}

}  // namespace

GameObject* BuildArrowTemplate(eng::World& w, const ArrowDef& def, GameObject* parent) {
  game::Arrow* arrow = nullptr;
  ArrowPieces p = BuildPieces(w, def, parent, arrow);
  auto* head = p.head->AddComponent<game::ArrowHead>();
  p.check = CheckTrigger(w, def, p.root, arrow);
  AddEffects(w, def, p);
  LinkArrow(*arrow, def, p);
  LinkHead(*head, arrow, def, p);
  return p.root;
}

std::vector<ArrowDef> PlayerArrowDefs() {
  const ArtSet& art = Art();
  return {
      {.name = "arrowPlain", .damage = t::kPlainDamage, .headSprite = art.headPlain},
      {.name = "arrowFire", .damage = t::kFireDamage, .fire = true, .headSprite = art.headFire},
      {.name = "arrowScatter", .damage = t::kScatterDamage, .scatter = true, .headSprite = art.headScatter},
      {.name = "arrowHeavy", .damage = t::kHeavyDamage, .massScale = t::kHeavyMassScale, .headSprite = art.headHeavy},
  };
}

ArrowDef BotArrowDef() {
  return {.name = game::Names::kArrow0,
          .layer = game::kLayerBotArrowOnBow,
          .damage = t::kBotDamage,
          .headSprite = Art().headPlain};
}

}  // namespace scenes
