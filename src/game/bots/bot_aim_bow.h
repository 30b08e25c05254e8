#pragma once
// Turns a bot's bow shaft smoothly toward a point a random height above the
// player's head, redrawn every 0.3 s, so its arcing shots scatter. Until the
// player's first draw it aims high over the head: the title screen shows the
// bot shooting, and its first aimed shot comes once the match is on.
#include "engine/core/world.h"

namespace game {

class BotAimBow : public eng::Behaviour<BotAimBow> {
 public:
  eng::Ref<eng::GameObject> bowShaftTran;  // rotated
  eng::Ref<eng::GameObject> targetTran;    // the player's head, found at creation
  float angle = 0;                         // degrees toward the aim point
  float angleSet = 0;                      // smoothed degrees given to the shaft
  float corrY = 0;                         // aim point height above the head
  float idleAimLift = 10;                  // aim point raised this far before the match: shots sail over

  static constexpr float kCorrYMin = 1, kCorrYMax = 4;
  static constexpr float kRedrawEvery = 0.3f;
  static constexpr float kTurnRate = 3;  // share of the remaining angle per second

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(bowShaftTran);
    v(targetTran);
  }

  // run-time state
  void TargetPosChange();
};

}  // namespace game
