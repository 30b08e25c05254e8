#pragma once
// The UI canvas: the whole screen, measured in reference pixels. The scale keeps
// the 1280x720 reference inside the screen whatever its shape, so elements
// anchored to the edges stay at the edges and nothing leaves the screen.
#include "engine/core/math.h"
#include "engine/core/screen.h"

namespace eng {

inline float CanvasScale() {
  float sx = Screen::width() / kReferenceWidth, sy = Screen::height() / kReferenceHeight;
  return sx < sy ? sx : sy;
}
// Canvas size in reference pixels (at least 1280x720).
inline Vec2 CanvasSize() {
  float s = CanvasScale();
  return {Screen::width() / s, Screen::height() / s};
}

}  // namespace eng
