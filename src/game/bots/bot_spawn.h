#pragma once
// Brings in the next enemy bot once the spot drawn for it has stayed free for a
// second, made stronger by the current score.
#include "engine/core/world.h"

namespace game {

class Manager;
class BotStats;

class BotSpawn : public eng::Behaviour<BotSpawn> {
 public:
  eng::Ref<game::Manager> Manager;           // score drives the scaling, numberEnemy counts bots
  eng::Ref<eng::GameObject> botTemplate;     // inactive bot figure
  eng::Ref<eng::GameObject> blockTemplate;   // inactive standing block
  eng::Ref<eng::GameObject> checkBox;        // trigger parked on the drawn spot
  eng::Ref<eng::GameObject> helmetTemplate;  // inactive helmet, dropped from score 3 on
  int chislo = 0;                            // logged at start when even

  // Spots on the right-hand side of the stage.
  static constexpr float kSpotXMin = 7, kSpotXMax = 12;
  static constexpr float kSpotYMin = -4, kSpotYMax = 7;
  static constexpr float kWait = 1;               // seconds the spot must stay free
  static constexpr float kBlockBelow = 8;         // block sits this far under the bot
  static constexpr float kBlockDepth = 22;        // block depth (plus the frame time)
  static constexpr float kHelmetY = 7.8f;         // drop height when the bot has no head to aim at
  static constexpr float kHelmetOverHead = 0.8f;  // drop point above the head's centre: a short fall
  static constexpr float kHelmetDepth = -0.1f;
  static constexpr int kHelmetFromScore = 3;
  // Raises per score point.
  static constexpr float kHpPerScore = 0.6f;
  static constexpr float kBreakForcePerScore = 28;
  static constexpr float kLegMassPerScore = 8;
  static constexpr float kStep0PerScore = -0.1f;
  static constexpr float kStep2PerScore = -0.08f;
  static constexpr float kFireRatePerScore = 0.2f;
  static constexpr float kDamagePerScore = 0.2f;
  // Step times never fall below a random floor in [0.5, 0.8] nor rise above 99.
  static constexpr float kStepFloorMin = 0.5f, kStepFloorMax = 0.8f, kStepCeiling = 99;
  static constexpr float kFireSpeedMin = 15, kFireSpeedMax = 20;

  void Spawn();
  void CheckSpace();
  void SpawnConfirm();
  void DropHelmet(const eng::GameObject& helmetTmpl, game::BotStats* stats, eng::Vec2 spot);
  void OnStart() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(botTemplate);
    v(blockTemplate);
    v(checkBox);
    v(helmetTemplate);
  }

  // run-time state
  eng::Vec2 botSpawnPos;  // spot drawn by the last Spawn()
};

}  // namespace game
