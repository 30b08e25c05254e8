#pragma once
// The fixed 16:9 world view and how it sits in a window of any shape.
#include "engine/core/math.h"
#include "engine/core/screen.h"

namespace eng {

constexpr float kViewAspect = kReferenceWidth / kReferenceHeight;

// The largest 16:9 rectangle centred in a screen of w x h pixels; a camera draws
// the world on the rest of the screen too (Camera::DrawArea).
inline Rect LetterboxViewport(float w, float h) {
  if (w <= 0 || h <= 0) return {0, 0, 0, 0};
  if (w / h > kViewAspect) {
    float vw = h * kViewAspect;
    return {(w - vw) * 0.5f, 0, vw, h};
  }
  float vh = w / kViewAspect;
  return {0, (h - vh) * 0.5f, w, vh};
}
inline Rect LetterboxViewport() {
  return LetterboxViewport(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// A point of the 1280x720 reference space (origin top left, y down) in screen
// pixels: the reference space is the letterboxed view, so a scripted point lands on
// the same spot of the world whatever the window's shape.
inline Vec2 ReferenceToScreen(Vec2 ref) {
  Rect vp = LetterboxViewport();
  return {vp.x + ref.x * vp.w / kReferenceWidth, vp.y + ref.y * vp.h / kReferenceHeight};
}

}  // namespace eng
