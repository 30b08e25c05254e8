#pragma once

namespace eng {

// The current world's screen size in pixels, as its renderer last reported it
// (1280x720 until then).
namespace Screen {
int width();
int height();
void Set(int width, int height);
// The safe area: how far rounded corners, a notch or a home indicator reach in
// from each edge, in screen pixels (all 0 on a plain window).
struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
};
Insets insets();
void SetInsets(Insets insets);  // negative values count as 0
}  // namespace Screen

// The UI and injected input work in this reference space, scaled to the screen.
constexpr float kReferenceWidth = 1280.f;
constexpr float kReferenceHeight = 720.f;

}  // namespace eng
