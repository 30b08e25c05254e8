/*
 * Draws a circle around its object until the player's first shot, and afterwards flashes it when a
 * touch misses the start zone. It polls BowScript's shotOnce and missedTouches each frame, so the
 * bow needs no knowledge of the ring.
 */
#include "game/archery/draw_start_ring.h"

#include <cmath>

#include "game/archery/bow_script.h"

namespace game {

void DrawStartRing::OnFrame() {
  eng::LineRenderer* line = ring.get();
  game::BowScript* bow = BowScript.get();
  if (!line || !bow) return;
  // Compares counts, so a new miss during a pulse restarts it at full length.
  if (bow->missedTouches != missesSeen) {
    missesSeen = bow->missedTouches;
    pulseLeft = kPulseSeconds;
  }
  // Real time, not scaled: the answer to a touch must not wait on a hit-stop.
  pulseLeft = std::fmax(0.f, pulseLeft - eng::Time::unscaledDelta());
  const float pulse = pulseLeft / kPulseSeconds;  // 1 at the miss, 0 when done
  const bool untilFirstShot = !bow->shotOnce;
  shown = untilFirstShot || pulse > 0;
  line->enabled = shown;
  if (!shown) return;
  const float r = radius * (1 + kPulseGrow * pulse);
  eng::Color c = color;
  c.a = untilFirstShot ? std::fmax(color.a, pulse) : color.a * pulse;
  line->color = c;
  line->width = 0.09f * (1 + pulse);
  const eng::Vec3 centre = gameObject()->position();
  // The extra point repeats the first one and closes the circle.
  line->SetPositionCount(kSegments + 1);
  for (int i = 0; i <= kSegments; ++i) {
    const float a = 2 * eng::kPi * static_cast<float>(i) / kSegments;
    line->SetPosition(i, {centre.x + r * std::cos(a), centre.y + r * std::sin(a), centre.z});
  }
}

}  // namespace game
