#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scenes/art.h"

namespace {

// Alpha of one pixel of a sprite painted into memory.
int AlphaAt(const eng::Sprite& s, int x, int y) {
  std::vector<uint8_t> px(static_cast<size_t>(s->width) * s->height * 4);
  s->paint(px.data(), s->width, s->height);
  return px[(static_cast<size_t>(y) * s->width + x) * 4 + 3];
}

}  // namespace

// Triangles are the arrow points, the fletching and the hood's tip: a sign slip in
// the painter once left every one of them blank while boxes and circles drew.
TEST(Art, TrianglesAreFilledInside) {
  const scenes::ArtSet& art = scenes::Art();
  struct Case {
    const char* what;
    eng::Sprite sprite;
    int x, y;  // a point well inside a triangle of the picture
  } cases[] = {
      {"plain point", art.headPlain, 10, 16},
      {"fire point", art.headFire, 10, 16},
      {"scatter point", art.headScatter, 8, 8},
      {"fletching", art.tail, 20, 7},
      {"hood tip", art.player.head, 48, 14},
  };
  for (const Case& c : cases) EXPECT_GT(AlphaAt(c.sprite, c.x, c.y), 200) << c.what;
  // Outside stays clear: the plain point's corner beside the tip.
  EXPECT_EQ(AlphaAt(art.headPlain, 1, 1), 0);
}
