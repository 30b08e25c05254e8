#pragma once
// Hit tint of a struck body part: toward red for a second, back for a time that
// shrinks with the figure's health, then gone; so a hurt figure looks bloodied.
// On a burning bot each cycle starts the next.
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace game {

class BodyHitColor : public eng::Behaviour<BodyHitColor> {
 public:
  int x = 0;  // 1 toward red, -1 back, 0 stopped

  // run-time state
  eng::Ref<eng::SpriteRenderer> sr;  // the part's sprite, found before the first frame
  float time = 0;                    // length of the red phase
  float z = 0;                       // health ratio at the hit, 0..1

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Timer0();
  void Timer1();

  void Links(eng::LinkVisitor& v) override { v(sr); }
};

}  // namespace game
