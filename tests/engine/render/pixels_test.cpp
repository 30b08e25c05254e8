// What the renderer puts on screen: tints, order, pose, lines, particles.
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace eng;
using fixture::Byte;
using fixture::Near;

namespace {

// One row of the tint table: the tint given to the sprite and the 0 to 255 channels expected at
// its centre. The name in what goes into the test's printed parameter and its failure message.
struct TintCase {
  const char* what;
  Color tint;
  int r, g, b;
};
// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// TintCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TintCase& c, std::ostream* os) { *os << c.what; }

class TintTest : public ::testing::TestWithParam<TintCase> {};

// A white sprite multiplied by its tint; the stored tint is unclamped, the drawn one clamped.
TEST_P(TintTest, SpriteShowsItsClampedTint) {
  const TintCase& c = GetParam();
  fixture::Headless h;
  fixture::AddCamera(h.world);
  SpriteRenderer* s = fixture::AddSprite(h.world, "box", {0, 0}, {2, 2}, c.tint);
  // The sprite covers two units each way around the origin, so the sampled centre is far from any
  // blended edge.
  FramePixels f = h.render->CaptureNow();
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {0, 0}), c.r, c.g, c.b)) << c.what;
  // This is an exact comparison: after the draw the "hit flash" tint must still hold 2.5 and -1,
  // not 1 and 0.
  EXPECT_EQ(s->color, c.tint) << "drawing must not clamp the stored tint";
}

const Color bg = fixture::kBackground;
// Expected channels are the clamped tint times 255, rounded: 0.5 gives 128, 2.5 gives 255, -1
// gives 0. The half transparent case blends with the background bytes 51, 102, 153, so red is (255
// + 51) / 2 = 153, green 51 and blue 76. Near's tolerance of 3 absorbs the lost half.
INSTANTIATE_TEST_SUITE_P(
    Tints, TintTest,
    ::testing::Values(
        TintCase{"white", {1, 1, 1, 1}, 255, 255, 255}, TintCase{"orange", {1, 0.5f, 0.25f, 1}, 255, 128, 64},
        TintCase{"hit flash beyond range", {2.5f, -1, 0.5f, 1}, 255, 0, 128},
        TintCase{"half transparent red", {1, 0, 0, 0.5f}, (255 + Byte(bg.r)) / 2, Byte(bg.g) / 2, Byte(bg.b) / 2}));

// Each pair of sprites shares one place, so only the top one shows. On the left red is created
// first and still wins with order 5 over 0, which creation order alone would get wrong. On the
// right the orders are equal and the later sprite covers the earlier.
TEST(SpriteOrder, HigherSortingOrderDrawsOnTopThenLaterCreated) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  fixture::AddSprite(h.world, "red above", {-2, 0}, {2, 2}, {1, 0, 0, 1}, 5);
  fixture::AddSprite(h.world, "blue below", {-2, 0}, {2, 2}, {0, 0, 1, 1}, 0);
  fixture::AddSprite(h.world, "green first", {2, 0}, {2, 2}, {0, 1, 0, 1}, 0);
  fixture::AddSprite(h.world, "white later", {2, 0}, {2, 2}, {1, 1, 1, 1}, 0);
  FramePixels f = h.render->CaptureNow();
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {-2, 0}), 255, 0, 0));
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {2, 0}), 255, 255, 255));
}

// A bar 4 long and 0.4 thick, offset 2 along its parent's x: turning the parent a
// quarter turn stands it upright above the parent.
TEST(SpritePose, FollowsTheWorldPoseOfItsObject) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  GameObject* arm = h.world.CreateObject("arm");
  SpriteRenderer* s = fixture::AddSprite(h.world, "bar", {0, 0}, {4, 0.4f}, {1, 0, 0, 1}, 0, arm);
  s->offset = {2, 0};
  arm->SetLocalPosition({1, -1, 0});
  arm->SetLocalRotation(90);
  FramePixels f = h.render->CaptureNow();
  // The offset turns with the parent. The bar runs from 0 to 4 along the arm's x, so with the arm
  // at (1, -1) and turned 90 degrees it covers y from -1 to 3 at x = 1. The point (3, -1) would be
  // red if the rotation were ignored.
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {1, 2.5f}), 255, 0, 0)) << "upright above the parent";
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {3, -1}), Byte(bg.r), Byte(bg.g), Byte(bg.b))) << "not along x";

  arm->SetLocalRotation(-90);  // now it hangs below
  // The second capture follows a change of rotation alone, so the pose has to be read again at
  // each draw. The bar now covers y from -5 to -1, and -4.5 is still inside the view, which ends
  // at -5.
  f = h.render->CaptureNow();
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {1, -4.5f}), 255, 0, 0));
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {1, 2.5f}), Byte(bg.r), Byte(bg.g), Byte(bg.b)));
}

// Covers both ways of switching a sprite off, on the component and on its object, and then clear
// pixels, which must let the background through.
TEST(SpriteState, DisabledOrInactiveOrFlippedAwayDrawsNothing) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  SpriteRenderer* off = fixture::AddSprite(h.world, "off", {-3, 0}, {1, 1}, {1, 0, 0, 1});
  off->enabled = false;
  SpriteRenderer* hidden = fixture::AddSprite(h.world, "hidden", {0, 0}, {1, 1}, {1, 0, 0, 1});
  hidden->gameObject()->SetActive(false);
  // A picture whose left half is clear: flipped, the red half moves to the left.
  SpriteRenderer* half = fixture::AddSprite(h.world, "half", {3, 0}, {2, 2}, {1, 1, 1, 1});
  // Two RGBA pixels in one row: the left has alpha 0, the right is opaque red. The picture
  // replaces the box that AddSprite set, before anything has been drawn.
  half->sprite = Art::Custom("right half", 2, 1, [](uint8_t* px, int, int) {
    const uint8_t v[8] = {0, 0, 0, 0, 255, 0, 0, 255};
    std::copy(v, v + 8, px);
  });
  FramePixels f = h.render->CaptureNow();
  const int br = Byte(bg.r), bgg = Byte(bg.g), bb = Byte(bg.b);
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {-3, 0}), br, bgg, bb));
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {0, 0}), br, bgg, bb));
  // The sprite spans x from 2 to 4 with the seam at 3, so 3.6 and 2.4 lie well inside the right
  // and left halves. After flipX the same two points must swap colours.
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {3.6f, 0}), 255, 0, 0));
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {2.4f, 0}), br, bgg, bb));
  half->flipX = true;
  f = h.render->CaptureNow();
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {2.4f, 0}), 255, 0, 0));
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {3.6f, 0}), br, bgg, bb));
}

TEST(Lines, DrawTheirSegmentsAtTheirWidthAndClampedColour) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  auto* l = h.world.CreateObject("string")->AddComponent<LineRenderer>();
  // The three points form one bent line: along x to the origin, then up. The count is set before
  // the points are filled in by index.
  l->SetPositionCount(3);
  l->SetPosition(0, {-4, 0, 0});
  l->SetPosition(1, {0, 0, 0});
  l->SetPosition(2, {0, 4, 0});
  l->width = 0.5f;
  l->color = {0, 1.7f, 0, 1};
  FramePixels f = h.render->CaptureNow();
  const int br = Byte(bg.r), bgg = Byte(bg.g), bb = Byte(bg.b);
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {-2, 0}), 0, 255, 0)) << "first segment";
  // A width of 0.5 reaches 0.25 to either side of the segment, so 0.2 is on the line and 0.4 is
  // off it. The green of 1.7 is drawn as 255.
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {-2, 0.2f}), 0, 255, 0)) << "within half the width";
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {-2, 0.4f}), br, bgg, bb)) << "beyond half the width";
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {0, 3}), 0, 255, 0)) << "second segment";
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {2, 2}), br, bgg, bb));
}

TEST(Particles, ABurstShowsWhereItsEmitterIs) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  GameObject* o = h.world.CreateObject("blood");
  o->SetLocalPosition({2, 2, 0});
  auto* p = o->AddComponent<ParticleEmitter>();
  // The settings make the picture predictable. With no speed or gravity the particles stay on the
  // emitter, equal start and end values keep their look constant, and a rate of 0 leaves exactly
  // the 40 of the burst.
  p->burst = 40;
  p->rate = 0;
  p->speed = 0;
  p->gravity = {0, 0};
  p->startSize = p->endSize = 0.6f;
  p->startColor = p->endColor = {1, 0, 0, 1};
  p->lifetime = 10;
  // One step of 1/60 s is far below the lifetime of 10, so no particle has expired when they are
  // counted.
  h.world.Frame(1.f / 60);
  EXPECT_EQ(p->particles().size(), 40u);
  FramePixels f = h.render->CaptureNow();
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {2, 2}), 255, 0, 0));
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {-2, 2}), Byte(bg.r), Byte(bg.g), Byte(bg.b)));
  o->SetActive(false);
  f = h.render->CaptureNow();
  EXPECT_TRUE(Near(fixture::PixelAtWorld(f, {2, 2}), Byte(bg.r), Byte(bg.g), Byte(bg.b))) << "inactive: not drawn";
}

// The software fallback draws what the GPU path draws.
TEST(Fallback, SoftwareRendererDrawsTheSameScene) {
  // The pictures are declared outside the two blocks so that they outlive their renderers. Each
  // block ends its world and renderer before the next one starts, so the two never exist together.
  FramePixels gpu, soft;
  std::string backend;
  {
    fixture::Headless h;
    fixture::BuildShowcase(h.world);
    gpu = h.render->CaptureNow();
    backend = h.render->backend();
  }
  {
    fixture::Headless h(1280, 720, true);
    fixture::BuildShowcase(h.world);
    soft = h.render->CaptureNow();
    EXPECT_EQ(h.render->backend(), "software");
  }
  // The loop below reads both pictures with the bounds of the first, so a difference in size has
  // to stop the test here.
  ASSERT_EQ(gpu.width, soft.width);
  ASSERT_EQ(gpu.height, soft.height);
  int off = 0;
  // Steps of 7 in both directions look at about one pixel in 49, which is 183 x 103 = 18849
  // samples at 1280 x 720. A pixel counts once, however many of its channels are off by more than
  // 8.
  for (int y = 0; y < gpu.height; y += 7)
    for (int x = 0; x < gpu.width; x += 7) {
      auto a = gpu.At(x, y), b = soft.At(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++off;
    }
  // Edges may round differently; the pictures must agree everywhere else.
  EXPECT_LT(off, gpu.width * gpu.height / 49 / 100) << "GPU backend " << backend;
}

}  // namespace
