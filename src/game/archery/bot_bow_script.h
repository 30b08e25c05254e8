#pragma once
// A bot's bow: draws as soon as the cooldown allows, lets the draw point slide
// toward the full-draw anchor for timeToStep2 seconds, looses, rests timeToStep0
// seconds, and again; each shot makes the next draw faster and shorter. When the
// figure dies or falls into palsy, an arrow still on the string is loosed at
// reduced speed and the bow removes its string and itself.
#include "game/archery/bow_mechanics.h"

namespace game {

class BotStats;

class BotBowScript : public eng::Behaviour<BotBowScript, BowMechanics> {
 public:
  static constexpr float kShaftTurnRate = 5.1f;  // interpolation factor per second while drawing
  static constexpr float kDeadSpeedFactor = 0.6f;
  static constexpr float kPalsySpeedFactor = 0.8f;
  static constexpr float kFireRateStep = 0.2f;  // fireRate gained per shot

  float drawPosX = 0;                 // x of the bot's pointer point
  float timeToStep0 = 0;              // rest from a release to Step0, seconds
  float timeToStep2 = 0;              // draw start to release (Step2), seconds
  float fireRate = 0;                 // rate at which the pointer slides to full draw
  eng::Ref<game::BotStats> BotStats;  // deadBool and palsyBool read each frame

  // run-time state
  bool step0 = false;  // waiting to begin the next draw
  bool step1 = false;  // a draw was begun in this cycle

  void OnStart() override;
  void OnFrame() override;
  void Step2();
  void Step0();

  void Links(eng::LinkVisitor& v) override {
    BowMechanics::Links(v);
    v(BotStats);
  }

 protected:
  eng::Vec2 PointerPoint() override;
  void TurnShaft(float targetDeg) override;
};

}  // namespace game
