/*
 * Builds sprites that carry a paint function instead of finished pixels: each public function here
 * packs its shape into a closure, and Make stores that with a name and a bounded size. When run,
 * the closures of the built-in shapes fill a buffer of four bytes per pixel, row by row. The round
 * shapes measure each pixel centre's signed distance to the edge and pass it to Shade for the
 * colour, while the gradient mixes one colour per row.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/sprite.h"

namespace eng::Art {
namespace {

// Clamping comes before rounding because colours may lie outside 0..1 and would wrap in a byte;
// 0.5 gives 127.5, stored as 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.f)); }

void Put(uint8_t* px, Color c) {
  px[0] = Byte(c.r);
  px[1] = Byte(c.g);
  px[2] = Byte(c.b);
  px[3] = Byte(c.a);
}

Color Mix(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One pixel of a shape given its signed distance to the outer edge (negative
// inside): one pixel of anti-aliasing at the edge and at the fill/outline seam.
Color Shade(float dist, Color fill, Color outline, int outlineWidth) {
  // With outlineWidth 2, dist -2.5 is still pure fill, -2 is half and half, and -1.5 is pure
  // outline. Alpha is full at dist -0.5, half at 0 and gone at 0.5.
  Color c = fill;
  if (outlineWidth > 0) c = Mix(fill, outline, dist + outlineWidth + 0.5f);
  c.a *= Clamp01(0.5f - dist);
  return c;
}

// Signed distance from a pixel centre to a rounded rectangle of w x h pixels.
float RoundedBoxDistance(float px, float py, int w, int h, float radius) {
  // Symmetry folds the point into one quadrant, measured from the corner circle's centre. The
  // square root serves points beyond that centre, the min term those inside it: the middle of a
  // 10x10 box with radius 2 gives 0 - 3 - 2 = -5.
  float hx = w * 0.5f, hy = h * 0.5f;
  float qx = std::fabs(px - hx) - (hx - radius);
  float qy = std::fabs(py - hy) - (hy - radius);
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}

std::string SizeName(const char* kind, int w, int h) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %dx%d", kind, w, h);
  return buf;
}

Sprite Make(std::string name, int w, int h, std::function<void(uint8_t*, int, int)> paint) {
  auto s = std::make_shared<SpriteData>();
  s->name = std::move(name);
  s->width = std::clamp(w, 1, 4096);
  s->height = std::clamp(h, 1, 4096);
  s->paint = std::move(paint);
  return s;
}

}  // namespace

Sprite RoundedBox(int w, int h, int radius, Color fill, Color outline, int outlineWidth) {
  w = std::clamp(w, 1, 4096);
  h = std::clamp(h, 1, 4096);
  // A radius past half the shorter side would put the corner centres across the middle; 8 on a
  // 20x10 box becomes 5.
  float r = std::clamp(static_cast<float>(radius), 0.f, std::min(w, h) * 0.5f);
  return Make(SizeName("RoundedBox", w, h), w, h, [=](uint8_t* rgba, int pw, int ph) {
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, pw, ph, r);
        Put(rgba + 4 * (y * pw + x), Shade(d, fill, outline, outlineWidth));
      }
  });
}

Sprite Circle(int diameter, Color fill, Color outline, int outlineWidth) {
  diameter = std::clamp(diameter, 1, 4096);
  return Make(SizeName("Circle", diameter, diameter), diameter, diameter, [=](uint8_t* rgba, int pw, int ph) {
    float cx = pw * 0.5f, cy = ph * 0.5f, r = std::min(pw, ph) * 0.5f;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
        Put(rgba + 4 * (y * pw + x), Shade(d, fill, outline, outlineWidth));
      }
  });
}

Sprite VerticalGradient(int w, int h, Color top, Color bottom) {
  return Make(SizeName("VerticalGradient", w, h), w, h, [=](uint8_t* rgba, int pw, int ph) {
    for (int y = 0; y < ph; ++y) {
      // Dividing by ph - 1 makes the last row exactly `bottom`; a single row takes `top` and
      // avoids 0/0.
      Color c = Mix(top, bottom, ph > 1 ? static_cast<float>(y) / (ph - 1) : 0.f);
      for (int x = 0; x < pw; ++x) Put(rgba + 4 * (y * pw + x), c);
    }
  });
}

Sprite Custom(std::string name, int w, int h, std::function<void(uint8_t*, int, int)> paint) {
  return Make(std::move(name), w, h, std::move(paint));
}

}  // namespace eng::Art
