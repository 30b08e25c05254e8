// Sprites share atlas pages, and a sprite's edge never picks up its neighbours.
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace eng;
using fixture::Near;

namespace {

TEST(Atlas, SmallSpritesShareOnePageAndBigOnesGetTheirOwn) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  for (int i = 0; i < 20; ++i)
    fixture::AddSprite(h.world, "s", {i * 0.4f - 4, 0}, {0.3f, 0.3f}, {1, 1, 1, 1})->sprite =
        Art::RoundedBox(40 + i * 5, 30 + i * 3, 4);
  h.render->CaptureNow();
  EXPECT_EQ(h.render->atlas().spriteCount(), 20u);
  EXPECT_EQ(h.render->atlas().pageCount(), 1u);
  fixture::AddSprite(h.world, "sky", {0, 0}, {1, 1}, {1, 1, 1, 1})->sprite =
      Art::VerticalGradient(1400, 300, {1, 1, 1, 1}, {1, 1, 1, 1});
  h.render->CaptureNow();
  EXPECT_EQ(h.render->atlas().pageCount(), 2u);
}

// A fully opaque picture drawn ten times its size: linear filtering at its edges
// must see its own edge pixels, not the clear space or the sprite beside it.
TEST(Atlas, EdgesOfAnOpaqueSpriteStayOpaqueWhenScaledUp) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  Sprite green = Art::Custom("green", 8, 8, [](uint8_t* px, int w, int hh) {
    for (int i = 0; i < w * hh; ++i) px[4 * i] = 0, px[4 * i + 1] = 255, px[4 * i + 2] = 0, px[4 * i + 3] = 255;
  });
  Sprite red = Art::Custom("red", 8, 8, [](uint8_t* px, int w, int hh) {
    for (int i = 0; i < w * hh; ++i) px[4 * i] = 255, px[4 * i + 1] = 0, px[4 * i + 2] = 0, px[4 * i + 3] = 255;
  });
  fixture::AddSprite(h.world, "red", {-3, 0}, {1, 1}, {1, 1, 1, 1})->sprite = red;  // packed first, beside green
  fixture::AddSprite(h.world, "green", {0, 0}, {6, 6}, {1, 1, 1, 1})->sprite = green;
  FramePixels f = h.render->CaptureNow();
  Vec2 c = Camera::main()->WorldToScreen({0, 0});
  const int half = static_cast<int>(3 * Camera::main()->PixelsPerUnit());
  for (Vec2 at :
       {Vec2{c.x - half + 1, c.y}, Vec2{c.x + half - 2, c.y}, Vec2{c.x, c.y - half + 1}, Vec2{c.x, c.y + half - 2}})
    EXPECT_TRUE(Near(f.At(static_cast<int>(at.x), static_cast<int>(at.y)), 0, 255, 0, 2))
        << "edge pixel at " << at.x << "," << at.y;
}

}  // namespace
