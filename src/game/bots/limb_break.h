#pragma once
// Shared tearing step of a bot's main joints: the break force follows the health
// ratio between a floor and 9999; a torn joint bleeds, sounds, tints and kills.
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class BotStats;

class LimbBreak : public eng::Component {
 public:
  eng::Ref<game::BotStats> BotStats;       // vitals of the figure
  eng::Ref<eng::GameObject> bloodParObj;   // blood effect, inactive until the tear
  eng::Ref<eng::AudioSource> audioSource;  // plays the tear sound
  std::vector<eng::AudioClip> tearAudio;   // tear sounds

  static constexpr float kCeiling = 9999;

  // The break force for a start force and health ratio, held in [floor, 9999].
  // A NaN product (an unset, infinite start force at ratio 0) reads as the floor.
  static float ClampedBreakForce(float start, float ratio, float floor);
  virtual float BreakForceFloor() const = 0;

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(BotStats);
    v(bloodParObj);
    v(audioSource);
    v(hinJo);
  }

  // run-time state
  eng::Ref<eng::HingeJoint2D> hinJo;  // the joint on this part
  float startBreakForce = 0;          // its break force before the first frame
  bool closeBool = false;             // tear handled

 private:
  void Tear();
};

}  // namespace game
