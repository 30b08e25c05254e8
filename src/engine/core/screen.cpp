#include "engine/core/screen.h"

namespace eng::Screen {
namespace {
int gWidth = 1280;
int gHeight = 720;
}  // namespace
int width() { return gWidth; }
int height() { return gHeight; }
void Set(int w, int h) {
  gWidth = w > 0 ? w : 1;
  gHeight = h > 0 ? h : 1;
}
}  // namespace eng::Screen
