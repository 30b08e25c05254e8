#pragma once
// A loose helmet on a figure's head that catches arrows. The player's is caught
// and dropped back on the head while spares last; any other falls away for good.
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"

namespace game {

class Helmet : public eng::Behaviour<Helmet> {
 public:
  eng::Ref<eng::GameObject> headTf;           // head the helmet is dropped back onto
  float helmets = 0;                          // spare helmets left
  bool player = false;                        // the player's helmet
  std::vector<eng::Sprite> images;            // looks to choose from
  eng::Ref<eng::SpriteRenderer> spriteHemet;  // shows the chosen look

  static constexpr float kPushForce = 500;   // along the helmet's own up
  static constexpr float kFallY = -20;       // below this it is caught or removed
  static constexpr float kDropY = 7.8f;      // height a caught helmet is dropped from
  static constexpr float kDropTurnDeg = 15;  // a caught helmet comes back tilted

  void PushUp();
  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(headTf);
    v(tf);
    v(rb);
    v(spriteHemet);
  }

  // run-time state
  eng::Ref<eng::GameObject> tf;   // own object
  eng::Ref<eng::Rigidbody2D> rb;  // own body
  // Index of a look for a list of n: 0..n-2, the last look is never picked
  // (with one look, that one). -1 for an empty list.
  static int PickLook(int n);
};

}  // namespace game
