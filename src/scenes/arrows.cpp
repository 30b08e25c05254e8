#include "scenes/arrows.h"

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
GameObject* EndPiece(eng::World& w, const char* name, GameObject* root, eng::Rigidbody2D* rootBody, float x,
                     float mass, float fixBreak, int layer) {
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

}  // namespace

GameObject* BuildArrowTemplate(eng::World& w, const ArrowSpec& spec, GameObject* parent) {
  const ArtSet& art = Art();
  const SoundSet& sounds = Sounds();
  const float fixBreak = t::kFixBreak * spec.massScale;
  const float len = t::kLength;

  GameObject* root = w.CreateObject(spec.name, parent);
  root->SetActive(false);
  root->SetLayer(spec.layer);
  auto* rootBody = PieceBody(root, t::kShaftMass * spec.massScale);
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
  auto* rootAudio = root->AddComponent<eng::AudioSource>();
  Picture(root, art.shaft, {len, 0.15f * spec.massScale}, kArrowSorting)->offset = {-len / 2, 0};
  auto* arrow = root->AddComponent<game::Arrow>();

  // Children 0 and 1 by order: the bow gives the head, then the root, its velocity.
  // The root sits at the nock, so a drawn arrow reaches from the string to the bow.
  GameObject* head = EndPiece(w, game::Names::kArrowHead, root, rootBody, -len, t::kHeadMass * spec.massScale,
                              fixBreak, spec.layer);
  head->GetComponent<eng::Rigidbody2D>()->SetBullet(true);  // fast heads would tunnel through a torso
  GameObject* tail = EndPiece(w, game::Names::kArrowTail, root, rootBody, -0.08f, t::kTailMass * spec.massScale,
                              fixBreak, spec.layer);
  auto* tailBody = tail->GetComponent<eng::Rigidbody2D>();
  auto* feathers = tail->AddComponent<Fletching>();  // drag behind the centre of mass: flies nose-first
  feathers->body = tailBody;
  feathers->drag = t::kFletchingDrag;
  tail->GetComponent<eng::CircleCollider2D>()->SetTrigger(true);
  tail->GetComponent<eng::CircleCollider2D>()->SetEnabled(false);
  tail->AddComponent<eng::HingeJoint2D>()->SetConnectedBody(rootBody);  // holds the fletching while nocked
  Picture(head, spec.headSprite, {0.26f, 0.26f}, kArrowSorting + 1);
  Picture(tail, art.tail, {0.3f, 0.22f}, kArrowSorting + 1);

  auto* headAudio = head->AddComponent<eng::AudioSource>();
  auto* headHinge = head->AddComponent<eng::HingeJoint2D>();
  headHinge->SetEnabled(false);
  headHinge->SetBreakForce(t::kHeadHingeBreak * spec.massScale);
  auto* arrowHead = head->AddComponent<game::ArrowHead>();

  // The check trigger: anything leaving it frees the arrow from the bow's layer early.
  GameObject* check = w.CreateObject("check", root);
  check->SetLayer(spec.layer);
  auto* checkBox = check->AddComponent<eng::BoxCollider2D>();
  checkBox->SetSize({len * 1.2f, 0.3f});
  checkBox->SetOffset({-len / 2, 0});
  checkBox->SetTrigger(true);
  check->AddComponent<game::ArrowCheckBox>()->Arrow = arrow;

  GameObject* blood = MakeBlood(head);
  GameObject* flame = spec.fire ? MakeFlame(head) : nullptr;
  GameObject* kindle = spec.fire ? MakeKindle(head) : nullptr;
  GameObject* burst = spec.scatter ? MakeBurst(head) : nullptr;
  // The scatter push throws a part along this frame's right: the flight direction.
  GameObject* expDir = nullptr;
  if (spec.scatter) {
    expDir = w.CreateObject("expDir", head);
    expDir->SetLocalRotation(180);
  }

  game::Arrow& a = *arrow;
  a.damage = spec.damage;
  a.arrowObj = root;
  a.arrowHeadObj = head;
  a.arrowTailObj = tail;
  a.arrowCheckBox = check;
  a.arrowHeadFixJo = head->GetComponent<eng::FixedJoint2D>();
  a.arrowTailFixJo = tail->GetComponent<eng::FixedJoint2D>();
  a.tran = root;
  a.arrowHeadCirCo = head->GetComponent<eng::CircleCollider2D>();
  a.arrowTailCirCo = tail->GetComponent<eng::CircleCollider2D>();
  a.fireParObj = flame;
  a.fireKindleParObj = kindle;
  a.arrowFire = spec.fire;
  a.audioSource = rootAudio;
  a.arrowKindleAudio = sounds.kindle;
  a.releaseTime = t::kReleaseTime;

  game::ArrowHead& h = *arrowHead;
  h.Arrow = arrow;
  h.arrowHeadHinJo = headHinge;
  h.bloodParObj = blood;
  h.fireParObj = flame;
  h.shotgunParObj = burst;
  h.audioSource = headAudio;
  h.bodyHitAudio = sounds.bodyHit;
  h.armorHitAudio = sounds.armorHit;
  h.arrowFire = spec.fire;
  h.arrowShotgun = spec.scatter;
  h.expTran = expDir;
  return root;
}

std::vector<ArrowSpec> PlayerArrowSpecs() {
  const ArtSet& art = Art();
  std::vector<ArrowSpec> kinds(4);
  kinds[0] = {"arrowPlain", game::kLayerArrow9, t::kPlainDamage, false, false, 1, art.headPlain};
  kinds[1] = {"arrowFire", game::kLayerArrow9, t::kFireDamage, true, false, 1, art.headFire};
  kinds[2] = {"arrowScatter", game::kLayerArrow9, t::kScatterDamage, false, true, 1, art.headScatter};
  kinds[3] = {"arrowHeavy", game::kLayerArrow9, t::kHeavyDamage, false, false, t::kHeavyMassScale, art.headHeavy};
  return kinds;
}

ArrowSpec BotArrowSpec() {
  return {game::Names::kArrow0, game::kLayerArrow10, t::kBotDamage, false, false, 1, Art().headPlain};
}

}  // namespace scenes
