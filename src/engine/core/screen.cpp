/*
 * Stores screen size and safe-area insets together, reached through a single PerWorld lookup.
 */
#include "engine/core/screen.h"

#include "engine/core/world.h"

namespace eng::Screen {
namespace {
struct Size {
  int w = 1280, h = 720;
  Insets insets;
};
thread_local Size tLoose;
Size& Current() { return PerWorld(tLoose); }
}  // namespace
int width() { return Current().w; }
int height() { return Current().h; }
void Set(int w, int h) {
  Size& s = Current();
  // A 0 by 0 report becomes 1 by 1.
  s.w = w > 0 ? w : 1;
  s.h = h > 0 ? h : 1;
}
Insets insets() { return Current().insets; }
void SetInsets(Insets in) {
  // NaN fails this comparison too and becomes 0.
  auto cut = [](float v) { return v > 0 ? v : 0.f; };
  Current().insets = {cut(in.left), cut(in.top), cut(in.right), cut(in.bottom)};
}
}  // namespace eng::Screen
