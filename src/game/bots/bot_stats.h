#pragma once
// An enemy bot's hit points, burning, palsy and death: credits the kill, asks for
// exactly one successor and removes the body once it has fallen far enough.
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "game/player/figure_parts.h"

namespace game {

class Manager;
class BotSpawn;

class BotStats : public eng::Behaviour<BotStats> {
 public:
  float hp = 0;        // current hit points, may go below 0
  float hpStart = 0;   // captured before the first frame
  float burningX = 0;  // burn intensity: 0.5 x burningX hit points per second
  bool deadBool = false;
  bool spawnBool = false;  // successor requested
  bool palsyBool = false;
  bool burningBool = false;
  eng::Ref<eng::GameObject> head, handLeft0, handLeft1, handRight0, handRight1;
  eng::Ref<eng::GameObject> torso0, torso1, torso2, torso3;
  eng::Ref<eng::GameObject> legLeft0, legLeft1, legRight0, legRight1;
  eng::Ref<eng::AudioSource> audioSource;    // plays the death sound
  std::vector<eng::AudioClip> botDeadAudio;  // death sounds

  static constexpr float kDeadBelowY = -10;      // head below this: dead
  static constexpr float kDeadRightOfX = 20;     // head pushed past this: dead
  static constexpr float kRemoveBelowY = -200;   // body removed below this
  static constexpr float kBurnPerSecond = 0.5f;  // times burningX

  void Palsy();
  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(BotSpawn);
    VisitFigureParts(v, *this);
    v(audioSource);
  }

  // Health ratio hp / hpStart; 0 when hpStart is not positive, so nothing
  // downstream ever sees NaN or infinity.
  float HealthRatio() const;

  // run-time state
  eng::Ref<game::Manager> Manager;    // found on "total" at creation
  eng::Ref<game::BotSpawn> BotSpawn;  // found on "total" at creation
  void Dead();
  void SpawnStart();

 private:
  void GoLimp(bool withTorso);
};

}  // namespace game
