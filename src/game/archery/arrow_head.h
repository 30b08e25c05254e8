#pragma once
// What a strike of the arrow's head does: stick on a hinge, take the arrow's
// damage from a figure (three times on the head), bleed and tint, set bots on
// fire, scatter struck parts, or push a helmet up. One body hit per arrow.
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class Arrow;

class ArrowHead : public eng::Behaviour<ArrowHead> {
 public:
  static constexpr float kBreakForceChangeDelay = 1.f;  // a stuck arrow loosens after this
  static constexpr float kBreakForceDivisor = 5.f;
  static constexpr float kHeadShotExtra = -2.f;     // a head shot costs 3x in all
  static constexpr float kScatterRecoil = -2500.f;  // push on the head piece along its right

  eng::Ref<game::Arrow> Arrow;                 // supplies damage
  eng::Ref<eng::HingeJoint2D> arrowHeadHinJo;  // disabled until the head sticks
  eng::Ref<eng::GameObject> bloodParObj;       // blood effect, inactive in the template
  eng::Ref<eng::GameObject> fireParObj;        // the head's flame
  eng::Ref<eng::GameObject> shotgunParObj;     // burst of a scatter head
  eng::Ref<eng::AudioSource> audioSource;      // plays the hit sounds
  std::vector<eng::AudioClip> bodyHitAudio;    // body hit sounds
  std::vector<eng::AudioClip> armorHitAudio;   // helmet hit sounds
  bool arrowFire = false;                      // fire head
  bool arrowShotgun = false;                   // scatter head
  eng::Ref<eng::GameObject> expTran;           // frame whose right a scattered part flies along

  // run-time state
  bool close = false;  // done: later collisions are ignored

  void OnCollisionBegin(eng::GameObject* other) override;
  void BreakForceChange();

  void Links(eng::LinkVisitor& v) override {
    v(Arrow);
    v(arrowHeadHinJo);
    v(bloodParObj);
    v(fireParObj);
    v(shotgunParObj);
    v(audioSource);
    v(expTran);
  }

 private:
  void PlayerPath(eng::GameObject* struck, eng::GameObject* root, float damage);
  void BotPath(eng::GameObject* struck, eng::GameObject* root, float damage);
  void HitEffects(eng::GameObject* struck);
  void ScatterPush(eng::GameObject* struck);
};

}  // namespace game
