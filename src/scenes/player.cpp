#include "scenes/player.h"

#include "engine/audio/audio.h"
#include "engine/physics/collision_ignore.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_script.h"
#include "game/archery/draw_start_ring.h"
#include "game/match/names.h"
#include "game/player/helmet.h"
#include "game/player/player_arrow_set.h"
#include "game/player/player_stats.h"
#include "game/player/shoulder_control.h"
#include "scenes/arrows.h"
#include "scenes/art.h"
#include "scenes/layers.h"
#include "scenes/sounds.h"
#include "scenes/tuning.h"

namespace scenes {
namespace {

namespace tp = tuning::player;
namespace tf = tuning::figure;
using eng::GameObject;
using eng::Vec2;

GameObject* RigPoint(eng::World& w, const char* name, GameObject* parent, Vec2 at) {
  GameObject* o = w.CreateObject(name, parent);
  o->SetLocalPosition({at, 0});
  auto* rb = o->AddComponent<eng::Rigidbody2D>();
  rb->SetBodyType(eng::BodyType::Kinematic);  // moved by ShoulderControl, carries the arms
  return o;
}

GameObject* Zone(eng::World& w, const char* name, GameObject* parent, Vec2 at, float radius) {
  GameObject* o = w.CreateObject(name, parent);
  o->SetLayer(kLayerZones);
  o->SetLocalPosition({at, 0});
  auto* c = o->AddComponent<eng::CircleCollider2D>();
  c->SetRadius(radius);
  c->SetTrigger(true);
  return o;
}

struct ShoulderPair {
  GameObject* left = nullptr;
  GameObject* right = nullptr;
};

// Targets ride on the chest at the shoulder points.
ShoulderPair BuildShoulderTargets(eng::World& w, const Figure& f) {
  const float chestY = f.torso[3]->localPosition().y;
  ShoulderPair t;
  t.left = w.CreateObject("targetLeft", f.torso[3]);
  t.left->SetLocalPosition({0.06f, tf::kShoulderY - chestY, 0});
  t.right = w.CreateObject("targetRight", f.torso[3]);
  t.right->SetLocalPosition({-0.06f, tf::kShoulderY - chestY, 0});
  return t;
}

// The fist holds on to the bow's shaft, which the bow script turns.
eng::HingeJoint2D* GripBow(const BowParts& bow, GameObject* fist) {
  auto* shaftBody = bow.shaft->AddComponent<eng::Rigidbody2D>();
  shaftBody->SetBodyType(eng::BodyType::Kinematic);
  auto* grip = fist->AddComponent<eng::HingeJoint2D>();
  grip->SetConnectedBody(shaftBody);
  grip->SetAutoConfigureConnectedAnchor(false);
  grip->SetConnectedAnchor(BowGrip());
  return grip;
}

void LinkBowScript(game::BowScript& bow, const PlayerRig& rig) {
  LinkBow(bow, rig.bow, rig.arrowSet->arrow.front().get());
  bow.DrawStartArea = rig.drawStart->GetComponent<eng::Collider2D>();
  bow.DrawTotalArea = rig.drawTotal->GetComponent<eng::Collider2D>();
  bow.PlayerStats = rig.stats;
  bow.TouchTravelBase = tp::kTouchTravelBase;
  bow.TouchTravelPerDraw = tp::kTouchTravelPerDraw;
  bow.PowerCue = true;
  bow.MaxRotationAngleRadians = tp::kBowTurnRadians;
  bow.LimitClip = Sounds().limit;
}

// The player's arrows pass through the player's own body and helmet: a shot
// loosed past the bow arm must not wound the archer who loosed it.
void KeepArrowsOffOwnBody(const PlayerRig& rig, GameObject* figureRoot) {
  std::vector<eng::Ref<eng::Collider2D>> own;
  std::vector<GameObject*> stack{figureRoot, rig.helmet};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o->layer() == game::kLayerBody || o->layer() == game::kLayerHelmet)
      for (eng::Collider2D* c : o->GetComponents<eng::Collider2D>()) own.emplace_back(c);
    for (GameObject* child : o->children()) stack.push_back(child);
  }
  for (const eng::Ref<GameObject>& tmpl : rig.arrowSet->arrow)
    if (GameObject* t = tmpl.get()) t->AddComponent<eng::CollisionIgnore>()->others = own;
}

// The rig points follow the targets on the chest; the arms hang on the rig points.
void LinkShoulders(game::ShoulderControl& s, const PlayerRig& rig, const ShoulderPair& rigPoints,
                   const ShoulderPair& targets, eng::HingeJoint2D* grip) {
  s.targetLeft = targets.left;
  s.targetRight = targets.right;
  s.shoulderLeft = rigPoints.left;
  s.shoulderRight = rigPoints.right;
  s.handLeft0 = rig.figure.handLeft[0];
  s.handRight0 = rig.figure.handRight[0];
  s.fistLeftHinJo = grip;
}

void LinkStats(game::PlayerStats& stats, const PlayerRig& rig) {
  stats.PlayerArrowSet = rig.arrowSet;
  stats.hp = tp::kHp;
  stats.stamina = tp::kStamina;
  stats.staminaRe = tp::kStaminaRe;
  LinkFigureParts(stats, rig.figure);
  stats.DrawtStartZoneObj = rig.drawStart;
  stats.BowScript = rig.bowScript;
  stats.audioSource = stats.gameObject()->AddComponent<eng::AudioSource>();
  stats.gameOverClip = Sounds().gameOver;
}

}  // namespace

GameObject* BuildHelmet(eng::World& w, const std::string& name, GameObject* parent, Vec2 localPos, float mass) {
  const ArtSet& art = Art();
  GameObject* o = w.CreateObject(name, parent);
  o->SetLayer(game::kLayerHelmet);
  o->SetLocalPosition({localPos, 0});
  auto* rb = o->AddComponent<eng::Rigidbody2D>();
  rb->SetMass(mass);
  rb->SetBullet(true);  // dropped from high up, a thin cap would pass through a head
  rb->SetLinearDamping(tuning::helmet::kAirDrag);
  rb->SetAngularDamping(tuning::helmet::kSpinDrag);
  auto* cap = o->AddComponent<eng::BoxCollider2D>();
  cap->SetSize({0.62f, 0.16f});
  cap->SetFriction(1);
  for (float side : {-1.f, 1.f}) {
    auto* rim = o->AddComponent<eng::CircleCollider2D>();
    rim->SetRadius(0.07f);
    // Down past the head's middle, just clear of its sides: it slides on, and a
    // tilted head cannot roll it off; only a push up frees it.
    rim->SetOffset({side * 0.5f, -0.46f});
    rim->SetFriction(1);
  }
  auto* sr = o->AddComponent<eng::SpriteRenderer>();
  sr->size = {1.08f, 0.62f};
  sr->offset = {0, -0.16f};
  sr->sortingOrder = 16;
  sr->sprite = art.helmets.front();
  auto* helmet = o->AddComponent<game::Helmet>();
  helmet->images = art.helmets;
  helmet->spriteHemet = sr;
  return o;
}

PlayerRig BuildPlayer(eng::World& w, Vec2 rootPos) {
  const ArtSet& art = Art();
  PlayerRig rig;
  GameObject* root = w.CreateObject(game::Names::kPlayer);
  root->tag = game::Tags::kPlayer;
  root->SetPosition(eng::Vec3{rootPos, 0});
  rig.stats = root->AddComponent<game::PlayerStats>();
  rig.arrowSet = root->AddComponent<game::PlayerArrowSet>();
  auto* shoulders = root->AddComponent<game::ShoulderControl>();

  // The shoulder points the arms hang on, eased after the chest each frame.
  const Vec2 shoulderAt{0, tf::kShoulderY};
  const ShoulderPair rigPoints{RigPoint(w, "shoulderLeft", root, shoulderAt + Vec2{0.06f, 0}),
                               RigPoint(w, "shoulderRight", root, shoulderAt + Vec2{-0.06f, 0})};
  rig.figure = BuildFigure(w, root,
                           {.art = &art.player,
                            .facing = +1,
                            .mainBreak = tp::kJointBreak,
                            .neckBreak = tp::kJointBreak,
                            .limbBreak = tp::kJointBreak,
                            .shoulderLeft = rigPoints.left->GetComponent<eng::Rigidbody2D>(),
                            .shoulderRight = rigPoints.right->GetComponent<eng::Rigidbody2D>()});
  const Figure& f = rig.figure;
  const ShoulderPair targets = BuildShoulderTargets(w, f);

  // The bow, at arm's length in front of the left shoulder, turned to shoot right.
  // The grip lies on the bow's belly, on the target's side of the shaft's centre.
  const float reach = tf::kUpperArm + tf::kForeArm + tf::kFistRadius;
  const Vec2 bowAt = shoulderAt + Vec2{reach + BowGrip().x, 0};
  rig.bow = BuildBow(w, root,
                     {.at = bowAt,
                      .shaftRotation = 180,
                      .picture = art.bow,
                      .tip = tp::kBowTip,
                      .minDrawX = tp::kMinDrawX,
                      .maxDrawX = 1.f,
                      // Behind the archer's head and chest: a long draw passes
                      // behind the face instead of cutting across it.
                      .stringSorting = FigureDef{}.sortingBase + 1});
  eng::HingeJoint2D* grip = GripBow(rig.bow, f.fistLeft);

  // Draw zones around the string's rest point; point tests only.
  const Vec2 stringAt = bowAt + Vec2{-tp::kMinDrawX, 0};
  rig.drawStart = Zone(w, "drawStartZone", root, stringAt, tp::kDrawStartRadius);
  rig.drawTotal = Zone(w, "drawTotalZone", root, stringAt + Vec2{-tp::kDrawTotalBehind, 0}, tp::kDrawTotalRadius);

  // The four arrow kinds, templates of this scene (so a load starts from their own damage).
  GameObject* quiver = w.CreateObject("quiver", root);
  for (const ArrowDef& kind : PlayerArrowDefs()) rig.arrowSet->arrow.push_back(BuildArrowTemplate(w, kind, quiver));

  rig.bowScript = rig.bow.bow->AddComponent<game::BowScript>();
  LinkBowScript(*rig.bowScript, rig);
  // The start zone made visible, on the zone: it goes with the zone at the death.
  GameObject* ringObj = w.CreateObject("drawStartRing", rig.drawStart);
  auto* ring = ringObj->AddComponent<game::DrawStartRing>();
  ring->BowScript = rig.bowScript;
  ring->radius = tp::kDrawStartRadius;
  ring->ring = ringObj->AddComponent<eng::LineRenderer>();
  ring->ring->sortingOrder = FigureDef{}.sortingBase + 40;  // over the archer and the bow
  rig.arrowSet->PlayerStats = rig.stats;
  rig.arrowSet->BowScript = rig.bowScript;
  rig.arrowSet->maxDrawAnchorTran = rig.bow.maxDraw;
  LinkStats(*rig.stats, rig);

  LinkBowArm(f.handLeft[0], rig.bow);
  LinkShoulders(*shoulders, rig, rigPoints, targets, grip);

  // The helmet rests on the head; the spares bought in the shop bring it back.
  const float helmetY = tf::kHeadY + tf::kHeadRadius + 0.09f;
  rig.helmet = BuildHelmet(w, "helmet", nullptr, rootPos + Vec2{0, helmetY}, tp::kHelmetMass);
  auto* helmet = rig.helmet->GetComponent<game::Helmet>();
  helmet->headTf = f.head;
  helmet->player = true;
  KeepArrowsOffOwnBody(rig, root);
  return rig;
}

}  // namespace scenes
