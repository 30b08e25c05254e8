#pragma once

namespace eng {

// The current world's screen size in pixels, as its renderer last reported it
// (1280x720 until then).
namespace Screen {
int width();
int height();
void Set(int width, int height);
}  // namespace Screen

// The UI and injected input work in this reference space, scaled to the screen.
constexpr float kReferenceWidth = 1280.f;
constexpr float kReferenceHeight = 720.f;

}  // namespace eng
