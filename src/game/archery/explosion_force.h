#pragma once
// One-shot push on a body part struck by a scatter head, along tran's right.
#include "engine/core/world.h"

namespace game {

class ExplosionForce : public eng::Behaviour<ExplosionForce> {
 public:
  static constexpr float kForce = 800.f;

  eng::Ref<eng::GameObject> tran;  // given by the arrow head

  void OnStart() override;
  void Links(eng::LinkVisitor& v) override { v(tran); }
};

}  // namespace game
