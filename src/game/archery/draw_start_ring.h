#pragma once
// Shows where a draw may begin: a ring around the bow's string, the size of the
// draw start zone. It stays up until the match's first shot has flown; later a
// touch that begins outside the zone flashes it once, so a miss is answered.
// Presentation only: it draws nothing the physics sees.
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace game {

class BowScript;

class DrawStartRing : public eng::Behaviour<DrawStartRing> {
 public:
  static constexpr int kSegments = 40;
  static constexpr float kPulseSeconds = 0.45f;  // a missed touch: the ring swells and fades over this
  static constexpr float kPulseGrow = 0.3f;      // share of the radius it swells by at the start of a pulse

  eng::Ref<game::BowScript> BowScript;
  eng::Ref<eng::LineRenderer> ring;
  float radius = 1;  // world units: the start zone's radius
  eng::Color color{1, 0.85f, 0.35f, 0.85f};

  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(BowScript);
    v(ring);
  }

  // run-time state
  int missesSeen = 0;
  float pulseLeft = 0;
  bool shown = false;  // drawn this frame (tests read it)
};

}  // namespace game
