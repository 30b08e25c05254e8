#include "scenes/figure.h"

#include <string>

#include "engine/render/components.h"
#include "game/match/names.h"
#include "scenes/tuning.h"

namespace scenes {
namespace {

namespace t = tuning::figure;
using eng::GameObject;
using eng::Vec2;

struct PartBuilder {
  eng::World& w;
  GameObject* root;
  const FigureDef& def;

  // A part centred at root-local `centre`, turned by `rotation`; limbs lie along
  // their local x, so a sprite drawn lengthwise fits every part.
  GameObject* Part(const std::string& name, Vec2 centre, float rotation, float mass, int order) {
    GameObject* o = w.CreateObject(name, root);
    o->SetLayer(game::kLayerBody);
    o->SetLocalPosition({centre, 0});
    o->SetLocalRotation(rotation);
    auto* rb = o->AddComponent<eng::Rigidbody2D>();
    rb->SetMass(mass);
    rb->SetAngularDamping(t::kPartSpinDamping);
    auto* sr = o->AddComponent<eng::SpriteRenderer>();
    sr->sortingOrder = def.sortingBase + order;
    return o;
  }
  GameObject* Box(const std::string& name, Vec2 centre, float rotation, Vec2 size, float mass,
                  const eng::Sprite& sprite, int order) {
    GameObject* o = Part(name, centre, rotation, mass, order);
    auto* box = o->AddComponent<eng::BoxCollider2D>();
    box->SetSize(size);
    box->SetFriction(t::kPartFriction);
    auto* sr = o->GetComponent<eng::SpriteRenderer>();
    sr->sprite = sprite;
    sr->size = size;
    return o;
  }
  GameObject* Ball(const std::string& name, Vec2 centre, float radius, float mass, const eng::Sprite& sprite,
                   int order) {
    GameObject* o = Part(name, centre, 0, mass, order);
    o->AddComponent<eng::CircleCollider2D>()->SetRadius(radius);
    auto* sr = o->GetComponent<eng::SpriteRenderer>();
    sr->sprite = sprite;
    sr->size = {2 * radius, 2 * radius};
    return o;
  }
  // Hangs `part` on `to` at the root-local point `at`.
  eng::HingeJoint2D* Hinge(GameObject* part, eng::Rigidbody2D* to, Vec2 at, float limit, float breakForce) {
    auto* h = part->AddComponent<eng::HingeJoint2D>();
    h->SetConnectedBody(to);
    h->SetAnchor(part->InverseTransformPoint(root->TransformPoint(at)));
    h->SetLimits(-limit, limit);
    h->SetUseLimits(true);
    h->SetFriction(t::kJointFriction);
    h->SetBreakForce(breakForce);
    return h;
  }
};

eng::Rigidbody2D* Body(GameObject* o) { return o->GetComponent<eng::Rigidbody2D>(); }

std::string Numbered(const char* base, int i) { return std::string(base) + " (" + std::to_string(i) + ")"; }

// The figure's parts in the order they are made (which is the order physics
// meets them: keep it).
struct FigureBuilder {
  PartBuilder b;
  const FigureArt& art;
  float dir;

  // Torso (3) down to torso (0), then the head on the chest.
  void Spine(Figure& f) {
    const FigureDef& def = b.def;
    for (int i = 3; i >= 0; --i) {
      float y = t::kNeckY - (3.5f - i) * t::kTorsoSegment;
      f.torso[i] = b.Box(Numbered("torso", i), {0, y}, 0, {t::kTorsoWidth, t::kTorsoSegment + 0.02f}, t::kTorsoMass,
                         art.torso, 2);
      if (i < 3) {
        float joint = y + t::kTorsoSegment / 2;
        float brk = (i == 0 || i == 2) ? def.mainBreak : def.limbBreak;
        b.Hinge(f.torso[i], Body(f.torso[i + 1]), {0, joint}, t::kSpineLimit, brk);
      }
    }
    f.head = b.Ball(game::Names::kHead, {0, t::kHeadY}, t::kHeadRadius, t::kHeadMass, art.head, 4);
    f.head->GetComponent<eng::SpriteRenderer>()->flipX = def.facing < 0;
    b.Hinge(f.head, Body(f.torso[3]), {0, t::kNeckY}, t::kNeckLimit, def.neckBreak);
    for (int i = 3; i >= 0; --i) f.torso[i]->GetComponent<eng::SpriteRenderer>()->flipX = def.facing < 0;
  }

  // Legs point down: local +x along -y.
  void Legs(Figure& f) {
    const FigureDef& def = b.def;
    for (int side = 0; side < 2; ++side) {
      const char* name = side == 0 ? "legLeft" : "legRight";
      GameObject** leg = side == 0 ? f.legLeft : f.legRight;
      float x = (side == 0 ? 1.f : -1.f) * dir * t::kLegSpread;
      int order = side == 0 ? 1 : -1;  // the far leg behind the body
      float upperY = t::kHipY - t::kUpperLeg / 2, kneeY = t::kHipY - t::kUpperLeg;
      leg[0] = b.Box(Numbered(name, 0), {x, upperY}, -90, {t::kUpperLeg, t::kLegWidth}, t::kUpperLegMass, art.upperLimb,
                     order);
      b.Hinge(leg[0], Body(f.torso[0]), {x, t::kHipY}, t::kHipLimit, def.mainBreak);
      leg[1] = b.Box(Numbered(name, 1), {x, kneeY - t::kLowerLeg / 2}, -90, {t::kLowerLeg, t::kLegWidth},
                     def.lowerLegMass, art.lowerLimb, order);
      b.Hinge(leg[1], Body(leg[0]), {x, kneeY}, t::kKneeLimit, def.limbBreak);
    }
  }

  // Arms lie along their local -x from the shoulder: the bow arm reaches toward
  // the foe (rotation 0 for a bot facing left, 180 for the player), the other
  // hangs down and a little forward.
  void Arms(Figure& f) {
    const FigureDef& def = b.def;
    f.shoulder = {0, t::kShoulderY};
    const Vec2 sh = f.shoulder;
    const float bowRot = def.facing < 0 ? 0.f : 180.f;
    const float dropRot = def.facing < 0 ? 70.f : 110.f;
    for (int side = 0; side < 2; ++side) {
      const bool left = side == 0;
      const float rot = left ? bowRot : dropRot;
      const Vec2 along = eng::Rotate({-1, 0}, rot);
      GameObject** arm = left ? f.handLeft : f.handRight;
      const char* name = left ? "handLeft" : "handRight";
      int order = left ? 3 : -2;
      eng::Rigidbody2D* hangOn = left ? def.shoulderLeft : def.shoulderRight;
      if (!hangOn) hangOn = Body(f.torso[3]);
      arm[0] = b.Box(Numbered(name, 0), sh + along * (t::kUpperArm / 2), rot, {t::kUpperArm, t::kArmWidth},
                     t::kUpperArmMass, art.upperLimb, order);
      b.Hinge(arm[0], hangOn, sh, t::kShoulderLimit, left ? def.limbBreak : def.mainBreak);
      Vec2 elbow = sh + along * t::kUpperArm;
      arm[1] = b.Box(Numbered(name, 1), elbow + along * (t::kForeArm / 2), rot, {t::kForeArm, t::kArmWidth},
                     t::kForeArmMass, art.lowerLimb, order);
      b.Hinge(arm[1], Body(arm[0]), elbow, t::kElbowLimit, def.limbBreak);
      if (left) {
        Vec2 wrist = elbow + along * t::kForeArm;
        f.fistLeft = b.Ball(game::Names::kFistLeft, wrist + along * t::kFistRadius, t::kFistRadius, t::kFistMass,
                            art.fist, order + 1);
        b.Hinge(f.fistLeft, Body(arm[1]), wrist, t::kElbowLimit, def.limbBreak);
      }
    }
    // A hinge that joins two kinematic-held ends would jitter: the player's
    // shoulders carry no limits so the eased rig cannot lever the arm against them.
    if (def.shoulderLeft) HingeOf(f.handLeft[0])->SetUseLimits(false);
    if (def.shoulderRight) HingeOf(f.handRight[0])->SetUseLimits(false);
  }
};

}  // namespace

eng::HingeJoint2D* HingeOf(GameObject* part) { return part ? part->GetComponent<eng::HingeJoint2D>() : nullptr; }

Figure BuildFigure(eng::World& w, GameObject* root, const FigureDef& def) {
  FigureBuilder b{{w, root, def}, *def.art, static_cast<float>(def.facing)};
  Figure f;
  f.root = root;
  // Chest first: everything else hangs on it, directly or not.
  b.Spine(f);
  b.Legs(f);
  b.Arms(f);
  return f;
}

}  // namespace scenes
