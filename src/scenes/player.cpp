#include "scenes/player.h"

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_script.h"
#include "game/match/names.h"
#include "game/player/hand_left0.h"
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

eng::Rigidbody2D* RigPoint(eng::World& w, const char* name, GameObject* parent, Vec2 at) {
  GameObject* o = w.CreateObject(name, parent);
  o->SetLocalPosition({at, 0});
  auto* rb = o->AddComponent<eng::Rigidbody2D>();
  rb->SetBodyType(eng::BodyType::Kinematic);  // moved by ShoulderControl, carries the arms
  return rb;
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
  auto* stats = root->AddComponent<game::PlayerStats>();
  auto* arrowSet = root->AddComponent<game::PlayerArrowSet>();
  auto* shoulders = root->AddComponent<game::ShoulderControl>();

  // The shoulder points the arms hang on, eased after the chest each frame.
  const Vec2 shoulderAt{0, tf::kShoulderY};
  eng::Rigidbody2D* shoulderLeft = RigPoint(w, "shoulderLeft", root, shoulderAt + Vec2{0.06f, 0});
  eng::Rigidbody2D* shoulderRight = RigPoint(w, "shoulderRight", root, shoulderAt + Vec2{-0.06f, 0});

  FigureSpec spec;
  spec.art = &art.player;
  spec.facing = +1;
  spec.mainBreak = spec.neckBreak = spec.limbBreak = tp::kJointBreak;
  spec.lowerLegMass = tf::kLowerLegMass;
  spec.shoulderLeft = shoulderLeft;
  spec.shoulderRight = shoulderRight;
  spec.sortingBase = 10;
  Figure f = BuildFigure(w, root, spec);
  rig.figure = f;

  // Targets ride on the chest at the shoulder points.
  const float chestY = f.torso[3]->localPosition().y;
  GameObject* targetLeft = w.CreateObject("targetLeft", f.torso[3]);
  targetLeft->SetLocalPosition({0.06f, tf::kShoulderY - chestY, 0});
  GameObject* targetRight = w.CreateObject("targetRight", f.torso[3]);
  targetRight->SetLocalPosition({-0.06f, tf::kShoulderY - chestY, 0});

  // The bow, at arm's length in front of the left shoulder, turned to shoot right.
  // The grip lies on the bow's belly, on the target's side of the shaft's centre.
  const float reach = tf::kUpperArm + tf::kForeArm + tf::kFistRadius;
  const Vec2 bowAt = shoulderAt + Vec2{reach + BowGrip().x, 0};
  BowParts bow = BuildBow(w, root, bowAt, 180, art.bow, tp::kBowTip, tp::kMinDrawX, 1.f, 18);
  rig.bow = bow;
  auto* shaftBody = bow.shaft->AddComponent<eng::Rigidbody2D>();
  shaftBody->SetBodyType(eng::BodyType::Kinematic);  // the fist holds on to it
  auto* grip = f.fistLeft->AddComponent<eng::HingeJoint2D>();
  grip->SetConnectedBody(shaftBody);
  grip->SetAutoConfigureConnectedAnchor(false);
  grip->SetConnectedAnchor(BowGrip());

  // Draw zones around the string's rest point; point tests only.
  const Vec2 stringAt = bowAt + Vec2{-tp::kMinDrawX, 0};
  rig.drawStart = Zone(w, "drawStartZone", root, stringAt, tp::kDrawStartRadius);
  rig.drawTotal = Zone(w, "drawTotalZone", root, stringAt + Vec2{-1.5f, 0}, tp::kDrawTotalRadius);

  // The four arrow kinds, templates of this scene (so a load starts from their own damage).
  GameObject* quiver = w.CreateObject("quiver", root);
  for (const ArrowSpec& kind : PlayerArrowSpecs()) arrowSet->arrow.push_back(BuildArrowTemplate(w, kind, quiver));

  const SoundSet& sounds = Sounds();
  auto* bowScript = bow.bow->AddComponent<game::BowScript>();
  bowScript->BowShaft = bow.shaft;
  bowScript->BowString = bow.string;
  bowScript->TopAnchor = bow.top;
  bowScript->BottomAnchor = bow.bottom;
  bowScript->DrawStartArea = rig.drawStart->GetComponent<eng::Collider2D>();
  bowScript->DrawTotalArea = rig.drawTotal->GetComponent<eng::Collider2D>();
  bowScript->MinDrawAnchor = bow.minDraw;
  bowScript->MaxDrawAnchor = bow.maxDraw;
  bowScript->Arrow = arrowSet->arrow.front();
  bowScript->KnockClips = sounds.knock;
  bowScript->FireClips = sounds.release;
  bowScript->PlayerStats = stats;

  arrowSet->PlayerStats = stats;
  arrowSet->BowScript = bowScript;
  arrowSet->maxDrawAnchorTran = bow.maxDraw;

  stats->PlayerArrowSet = arrowSet;
  stats->hp = tp::kHp;
  stats->stamina = tp::kStamina;
  stats->staminaRe = tp::kStaminaRe;
  stats->head = f.head;
  stats->handLeft0 = f.handLeft[0];
  stats->handLeft1 = f.handLeft[1];
  stats->handRight0 = f.handRight[0];
  stats->handRight1 = f.handRight[1];
  stats->torso0 = f.torso[0];
  stats->torso1 = f.torso[1];
  stats->torso2 = f.torso[2];
  stats->torso3 = f.torso[3];
  stats->legLeft0 = f.legLeft[0];
  stats->legLeft1 = f.legLeft[1];
  stats->legRight0 = f.legRight[0];
  stats->legRight1 = f.legRight[1];
  stats->DrawtStartZoneObj = rig.drawStart;
  stats->BowScript = bowScript;

  auto* follow = f.handLeft[0]->AddComponent<game::HandLeft0>();
  follow->bowShaftTran = bow.shaft;
  follow->handLeft0Rigi = f.handLeft[0]->GetComponent<eng::Rigidbody2D>();

  shoulders->targetLeft = targetLeft;
  shoulders->targetRight = targetRight;
  shoulders->shoulderLeft = shoulderLeft->gameObject();
  shoulders->shoulderRight = shoulderRight->gameObject();
  shoulders->handLeft0 = f.handLeft[0];
  shoulders->handRight0 = f.handRight[0];
  shoulders->fistLeftHinJo = grip;

  // The helmet rests on the head; the spares bought in the shop bring it back.
  const float helmetY = tf::kHeadY + tf::kHeadRadius + 0.09f;
  rig.helmet = BuildHelmet(w, "helmet", nullptr, rootPos + Vec2{0, helmetY}, tp::kHelmetMass);
  auto* helmet = rig.helmet->GetComponent<game::Helmet>();
  helmet->headTf = f.head;
  helmet->player = true;

  rig.stats = stats;
  rig.bowScript = bowScript;
  rig.arrowSet = arrowSet;
  return rig;
}

}  // namespace scenes
