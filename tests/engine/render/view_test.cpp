// Camera conversions and the 16:9 world view at different window shapes; the
// world also fills the screen around the view.
#include <gtest/gtest.h>

#include "engine/render/view.h"
#include "render_fixture.h"

using namespace eng;
using fixture::Byte;
using fixture::Near;

namespace {

// A window size in pixels and the rectangle, measured from the top left, that the 16:9 view should
// take up in it.
struct ShapeCase {
  int w, h;
  Rect viewport;  // expected
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.w << "x" << c.h; }

// The plain Letterbox tests below do not clash with this fixture: GoogleTest puts the
// instantiation's name in front, so these cases run as Shapes/Letterbox.
class Letterbox : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Letterbox, WorldViewStaysSixteenByNineAndTheWorldFillsTheScreen) {
  const ShapeCase& c = GetParam();
  fixture::Headless h(c.w, c.h);
  Camera* cam = fixture::AddCamera(h.world);
  fixture::AddSprite(h.world, "centre", {0, 0}, {1, 1}, {1, 1, 1, 1});
  ASSERT_EQ(Screen::width(), c.w);
  ASSERT_EQ(Screen::height(), c.h);
  Rect vp = cam->Viewport();
  EXPECT_FLOAT_EQ(vp.x, c.viewport.x);
  EXPECT_FLOAT_EQ(vp.y, c.viewport.y);
  EXPECT_FLOAT_EQ(vp.w, c.viewport.w);
  EXPECT_FLOAT_EQ(vp.h, c.viewport.h);
  // The view is 10 units high, 5 up and 5 down, so a unit is 72 pixels at a view height of 720 and
  // 57.6 at 576.
  EXPECT_FLOAT_EQ(cam->PixelsPerUnit(), vp.h / 10.f);
  // Unlike the viewport, the draw area must cover the whole window, including the strips beside or
  // above the view.
  Rect area = cam->DrawArea();
  EXPECT_EQ(area.w, static_cast<float>(c.w));
  EXPECT_EQ(area.h, static_cast<float>(c.h));

  // A sprite just beyond the view's edge, where a letterbox used to be.
  const float halfW = 5 * kViewAspect;
  // The sprite is 0.4 wide with its centre 0.4 past the edge, so it lies entirely outside the
  // view. The strip has room for it: 160 / 72 is about 2.2 units on the wide shape, 96 / 57.6
  // about 1.7 on the tall one. At 1280 x 720 there is no strip and neither sprite is added.
  if (vp.x > 0) fixture::AddSprite(h.world, "beyond", {halfW + 0.4f, 0}, {0.4f, 0.4f}, {1, 0, 0, 1});
  if (vp.y > 0) fixture::AddSprite(h.world, "beyond", {0, 5.4f}, {0.4f, 0.4f}, {1, 0, 0, 1});
  FramePixels f = h.render->CaptureNow();
  ASSERT_EQ(f.width, c.w);
  EXPECT_TRUE(Near(f.At(c.w / 2, c.h / 2), 255, 255, 255)) << "world origin at the screen centre";
  const auto background = [&](int x, int y) {
    return Near(f.At(x, y), Byte(fixture::kBackground.r), Byte(fixture::kBackground.g), Byte(fixture::kBackground.b));
  };
  EXPECT_TRUE(background(static_cast<int>(vp.x) + 3, static_cast<int>(vp.y) + 3)) << "inside the view";
  if (vp.x > 0) {
    // A quarter of the way into the strip and down the window, pixel (40, 180) on the wide shape,
    // is clear of the red sprite, which sits at mid height on the right.
    EXPECT_TRUE(background(static_cast<int>(vp.x) / 4, c.h / 4)) << "left of the view: still the world";
    EXPECT_TRUE(background(c.w - static_cast<int>(vp.x) / 4, c.h / 4)) << "right of the view";
    Vec2 beyond = cam->WorldToScreen({halfW + 0.4f, 0});
    // On the wide shape this is 1440 + 0.4 * 72 = 1468.8, past the view's right edge at 1440.
    EXPECT_GT(beyond.x, vp.x + vp.w);
    EXPECT_TRUE(Near(f.At(static_cast<int>(beyond.x), static_cast<int>(beyond.y)), 255, 0, 0)) << "drawn there";
  }
  if (vp.y > 0) {
    EXPECT_TRUE(background(c.w / 4, static_cast<int>(vp.y) / 4)) << "above the view";
    EXPECT_TRUE(background(c.w / 4, c.h - static_cast<int>(vp.y) / 4)) << "below the view";
    Vec2 beyond = cam->WorldToScreen({0, 5.4f});
    // Screen y grows downwards, so above the view means a smaller y: 96 - 0.4 * 57.6 is about 73.
    EXPECT_LT(beyond.y, vp.y);
    EXPECT_TRUE(Near(f.At(static_cast<int>(beyond.x), static_cast<int>(beyond.y)), 255, 0, 0)) << "drawn there";
  }
}

TEST(Letterbox, ShakeMovesThePictureNotWhatATouchHits) {
  fixture::Headless h(1280, 720);
  Camera* cam = fixture::AddCamera(h.world);
  fixture::AddSprite(h.world, "centre", {0, 0}, {1, 1}, {1, 1, 1, 1});
  const Vec2 before = cam->WorldToScreen({0, 0});
  cam->shake = {2, 0};  // the picture moves two units left
  // Both conversions must ignore the shake, so a touch still hits what stood there before. Only
  // the drawn picture shifts.
  EXPECT_EQ(cam->WorldToScreen({0, 0}).x, before.x);
  EXPECT_EQ(cam->ScreenToWorld(before).x, 0.f);
  FramePixels f = h.render->CaptureNow();
  EXPECT_FALSE(Near(f.At(640, 360), 255, 255, 255)) << "the sprite left the centre";
  // Two units at 72 pixels each are 144, so the sprite's centre is now at x = 496.
  EXPECT_TRUE(Near(f.At(640 - 2 * 72, 360), 255, 255, 255)) << "it shows two units to the left";
}

// The view takes the largest 16:9 rectangle that fits and is centred. For 1600 x 720 that is 1280
// wide, leaving (1600 - 1280) / 2 = 160 on each side. For 1024 x 768 it is 1024 * 9 / 16 = 576
// high, leaving 96 above and below.
INSTANTIATE_TEST_SUITE_P(Shapes, Letterbox,
                         ::testing::Values(ShapeCase{1280, 720, {0, 0, 1280, 720}},
                                           ShapeCase{1600, 720, {160, 0, 1280, 720}},   // wide phone
                                           ShapeCase{1024, 768, {0, 96, 1024, 576}}));  // tablet

TEST(Letterbox, FollowsAResizedWindow) {
  fixture::Headless h(1280, 720);
  Camera* cam = fixture::AddCamera(h.world);
  h.render->SetWindowSize(1000, 1000);
  h.world.Frame(1.f / 60);
  EXPECT_EQ(Screen::width(), 1000);
  // In a square window the width is the limit: 1000 * 9 / 16 = 562.5. The half pixel is kept, not
  // rounded.
  EXPECT_FLOAT_EQ(cam->Viewport().h, 562.5f);
}

struct PointCase {
  Vec2 world;
  Vec2 screen;
};

TEST(CameraConversion, WorldToScreenAndBack) {
  fixture::Headless h(1600, 720);  // letterboxed: the view starts at x = 160
  Camera* cam = fixture::AddCamera(h.world, 5);
  // Away from the origin, so a conversion that left out the camera's position would fail in both
  // directions.
  cam->gameObject()->SetLocalPosition({10, -2, -10});
  const float halfW = 5 * kViewAspect;
  const PointCase cases[] = {
      {{10, -2}, {800, 360}},           // the camera's own position: view centre
      {{10 - halfW, 3}, {160, 0}},      // top left of the view
      {{10 + halfW, -7}, {1440, 720}},  // bottom right
      {{11, -2}, {800 + 72, 360}},      // one unit is 720 / 10 pixels
      {{10, -1}, {800, 360 - 72}},      // y up in the world is up on screen
  };
  for (const PointCase& c : cases) {
    Vec2 s = cam->WorldToScreen(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    Vec2 back = cam->ScreenToWorld(c.screen);
    EXPECT_NEAR(back.x, c.world.x, 1e-4f);
    EXPECT_NEAR(back.y, c.world.y, 1e-4f);
  }
}

TEST(CameraConversion, ReferencePointsMapIntoTheView) {
  // There is no renderer here; the size is set directly. Reference points lie on a 1280 x 720
  // picture, which at this size keeps its scale and moves right by 160.
  Screen::Set(1600, 720);
  Vec2 p = ReferenceToScreen({0, 0});
  EXPECT_FLOAT_EQ(p.x, 160);
  EXPECT_FLOAT_EQ(p.y, 0);
  p = ReferenceToScreen({1280, 720});
  EXPECT_FLOAT_EQ(p.x, 1440);
  EXPECT_FLOAT_EQ(p.y, 720);
  Screen::Set(2560, 1440);  // HiDPI: twice the pixels
  p = ReferenceToScreen({640, 360});
  EXPECT_FLOAT_EQ(p.x, 1280);
  EXPECT_FLOAT_EQ(p.y, 720);
  // The screen size is static state that outlives this test, so it is set back to the usual 1280 x
  // 720.
  Screen::Set(1280, 720);
}

TEST(CameraMain, IsTheFirstActiveCamera) {
  World w;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = fixture::AddCamera(w);
  Camera* b = fixture::AddCamera(w);
  EXPECT_EQ(Camera::main(), a);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), b);
  w.Destroy(b->gameObject());
  // The frame finishes the destruction, and a step of 0 does so without advancing time. The first
  // camera still exists but is inactive, so there is no main camera.
  w.Frame(0);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
