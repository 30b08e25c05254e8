#pragma once
// Takes an arrow from the bow into free flight: schedules the tail's release, the
// move of its pieces to layer 0 and, for fire arrows, the kindling; then watches
// for a broken arrow (colliders off) and for one fallen far below the field.
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class Arrow : public eng::Behaviour<Arrow> {
 public:
  static constexpr float kLayerChangeDelay = 0.075f;  // pieces leave the bow's layer
  static constexpr float kKindle0Delay = 0.04f;       // kindling shows
  static constexpr float kKindle1Delay = 0.11f;       // flame shows
  static constexpr float kRemoveBelowY = -100.f;      // fallen out of the world

  float damage = 0;                                // hit points taken from the figure struck
  bool harmless = false;                           // loosed before the match began: never wounds the player
  eng::Ref<eng::GameObject> arrowObj;              // root piece
  eng::Ref<eng::GameObject> arrowHeadObj;          // head piece
  eng::Ref<eng::GameObject> arrowTailObj;          // tail piece
  eng::Ref<eng::GameObject> arrowCheckBox;         // check trigger object
  eng::Ref<eng::FixedJoint2D> arrowHeadFixJo;      // holds the head to the arrow
  eng::Ref<eng::FixedJoint2D> arrowTailFixJo;      // holds the tail to the arrow
  eng::Ref<eng::GameObject> tran;                  // piece whose height is watched
  eng::Ref<eng::CircleCollider2D> arrowHeadCirCo;  // head piece's collider
  eng::Ref<eng::CircleCollider2D> arrowTailCirCo;  // tail piece's collider
  eng::Ref<eng::GameObject> fireParObj;            // flame effect, inactive in the template
  eng::Ref<eng::GameObject> fireKindleParObj;      // kindling effect, inactive in the template
  bool launch = false;                             // true from the launch on
  bool arrowFire = false;                          // kindles after launch
  eng::Ref<eng::AudioSource> audioSource;          // plays the kindling sound
  std::vector<eng::AudioClip> arrowKindleAudio;    // kindling sounds
  float releaseTime = 0;                           // launch to removal of the tail's hinge

  // run-time state
  eng::Ref<eng::BoxCollider2D> bc;  // root piece's box collider, found before the first frame

  void OnStart() override;
  void OnFrame() override;
  void ArrowLaunch();
  void LayerChange();
  void Release();
  void ArrowKindle0();
  void ArrowKindle1();

  void Links(eng::LinkVisitor& v) override {
    v(arrowObj);
    v(arrowHeadObj);
    v(arrowTailObj);
    v(arrowCheckBox);
    v(arrowHeadFixJo);
    v(arrowTailFixJo);
    v(tran);
    v(bc);
    v(arrowHeadCirCo);
    v(arrowTailCirCo);
    v(fireParObj);
    v(fireKindleParObj);
    v(audioSource);
  }
};

}  // namespace game
