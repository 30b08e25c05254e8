// Placement on the canvas: anchors, pivots, nesting, and the scale to the screen.
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

// Sets anchors, pivots, offsets and sizes on rectangles and compares the computed placement with
// figures worked out by hand. Reference rectangles live on a canvas with y up from the bottom
// left; screen rectangles are scaled and have y down from the top. Screen::Set comes first in each
// test, since the expected numbers depend on the screen's size.
void ExpectRect(Rect got, Rect want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.w, want.w, 1e-3f) << what;
  EXPECT_NEAR(got.h, want.h, 1e-3f) << what;
}

struct Placement {
  const char* what;
  Vec2 anchor, pivot, pos, size;
  Rect reference;  // origin bottom left, y up
};

TEST(UIRect, AnchorsAndPivotsOnTheReferenceCanvas) {
  Screen::Set(1280, 720);
  World w;
  UIRect* r = w.CreateObject("e")->AddComponent<UIRect>();
  const Placement cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {590, 340, 100, 40}},
      {"bottom left corner", {0, 0}, {0, 0}, {10, 20}, {100, 40}, {10, 20, 100, 40}},
      {"top right, pivot top right", {1, 1}, {1, 1}, {-5, -5}, {200, 50}, {1075, 665, 200, 50}},
      {"panel below the top, sliding", {0.5f, 0}, {0.5f, 0}, {0, 230}, {600, 120}, {340, 230, 600, 120}},
  };
  // One rectangle serves all the cases, so each read must reflect the fields just written. In the
  // top right case the pivot lands at (1280 - 5, 720 - 5), and taking off the full size gives
  // 1075, 665.
  for (const Placement& c : cases) {
    r->anchor = c.anchor;
    r->pivot = c.pivot;
    r->anchoredPosition = c.pos;
    r->size = c.size;
    ExpectRect(r->ReferenceRect(), c.reference, c.what);
    // Screen rectangles have y down from the top.
    Rect s = r->ScreenRect();
    // The flip turns the bottom edge into a top edge, so the height comes off too: the corner case
    // at y 20, 40 high, gives 720 - 20 - 40 = 660.
    ExpectRect(s, {c.reference.x, 720 - c.reference.y - c.reference.h, c.reference.w, c.reference.h}, c.what);
  }
}

TEST(UIRect, ChildrenArePlacedInTheirParentsRectangle) {
  Screen::Set(1280, 720);
  World w;
  GameObject* panel = w.CreateObject("panel");
  UIRect* p = panel->AddComponent<UIRect>();
  p->anchor = {0, 0};
  p->pivot = {0, 0};
  p->anchoredPosition = {100, 100};
  p->size = {400, 200};
  GameObject* plain = w.CreateObject("group", panel);  // no rectangle: passes its parent's through
  UIRect* c = w.CreateObject("button", plain)->AddComponent<UIRect>();
  c->anchor = {1, 1};
  c->pivot = {1, 1};
  c->size = {50, 20};
  // The panel's top right corner is (500, 300); less the 50x20 size that is (450, 280).
  ExpectRect(c->ReferenceRect(), {450, 280, 50, 20}, "top right of the panel");
  p->anchoredPosition = {0, 0};
  ExpectRect(c->ReferenceRect(), {350, 180, 50, 20}, "moves with the panel");
}

struct ScreenShape {
  int w, h;
  float scale;
  Rect topRightScreen;  // a 100x50 box anchored and pivoted at the top right corner
};
// GoogleTest finds this by the parameter's type, so it must stay in the same namespace as
// ScreenShape.
void PrintTo(const ScreenShape& c, std::ostream* os) { *os << c.w << "x" << c.h; }

class CanvasShapes : public ::testing::TestWithParam<ScreenShape> {};

TEST_P(CanvasShapes, ScaleKeepsTheReferenceInsideAndCornersAtCorners) {
  const ScreenShape& c = GetParam();
  Screen::Set(c.w, c.h);
  World w;
  UIRect* r = w.CreateObject("corner")->AddComponent<UIRect>();
  r->anchor = r->pivot = {1, 1};
  r->size = {100, 50};
  // The scale is the smaller of width / 1280 and height / 720. For 2340x1080 that is 1.5, not
  // 1.83, which leaves a canvas of 1560x720.
  EXPECT_FLOAT_EQ(CanvasScale(), c.scale);
  EXPECT_GE(CanvasSize().x, 1280 - 1e-3f);
  EXPECT_GE(CanvasSize().y, 720 - 1e-3f);
  ExpectRect(r->ScreenRect(), c.topRightScreen, std::to_string(c.w) + "x" + std::to_string(c.h));
  UIRect* mid = w.CreateObject("middle")->AddComponent<UIRect>();
  Vec2 centre = mid->ScreenCenter();
  EXPECT_NEAR(centre.x, c.w / 2.f, 1e-3f);
  EXPECT_NEAR(centre.y, c.h / 2.f, 1e-3f);
  Screen::Set(1280, 720);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CanvasShapes,
                         ::testing::Values(ScreenShape{1280, 720, 1, {1180, 0, 100, 50}},
                                           ScreenShape{2560, 1440, 2, {2360, 0, 200, 100}},    // HiDPI
                                           ScreenShape{2340, 1080, 1.5f, {2190, 0, 150, 75}},  // wide phone
                                           ScreenShape{1024, 768, 0.8f, {944, 0, 80, 40}}));   // tablet

}  // namespace
