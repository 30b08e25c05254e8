#pragma once
// Shared ballast step of a bot's lower legs: their mass shrinks with the health
// ratio, so a wounded bot stands less firmly.
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game {

class BotStats;

class LowerLegBallast : public eng::Component {
 public:
  eng::Ref<game::BotStats> BotStats;  // vitals of the figure
  float massStart = 0;                // reference mass; 2 after palsy

  static constexpr float kMassMin = 2, kMassMax = 100;
  static constexpr float kPalsyMass = 2;

  // Mass for a start mass and health ratio, held in [2, 100]; NaN reads as 2.
  static float ClampedMass(float start, float ratio);

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(BotStats);
    v(rb);
  }

  // run-time state
  eng::Ref<eng::Rigidbody2D> rb;  // this part's body
};

}  // namespace game
