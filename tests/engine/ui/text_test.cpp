// What the canvas draws: panels, labels in their colour, the GUI pass, and a
// missing font that leaves the game running without text.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input_module.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"

using namespace eng;

namespace {

// Renders a headless world and checks the result by reading pixels back from CaptureNow. The
// fixture starts the renderer first, then adds the input and UI modules; tests add elements,
// capture a frame, and either sample single points or count pixels near a colour. Text arrives by
// two routes, Label components and OnGui calls, and both must cope with a font that cannot be
// loaded.
struct Canvas {
  World world;
  RenderModule* render;
  explicit Canvas(const std::string& font = kDefaultFontPath) {
    RenderOptions o;
    o.headless = true;
    o.fontPath = font;
    o.boldFontPath = font;
    render = &world.GetOrCreateModule<RenderModule>(o);
    // ASSERT_TRUE cannot stand here because it returns from the function, which a constructor does
    // not allow. Start must succeed even when the font path is bad.
    EXPECT_TRUE(render->Start());
    world.GetOrCreateModule<InputModule>();
    world.GetOrCreateModule<UIModule>();
  }
  GameObject* Element(const std::string& name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
    GameObject* o = world.CreateObject(name, parent);
    UIRect* r = o->AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->size = size;
    return o;
  }
};

// Pixels in a rectangle close to a colour.
int CountNear(const FramePixels& f, Rect r, int cr, int cg, int cb, int tol = 40) {
  int n = 0;
  // Edges are truncated to whole pixels, with the right and bottom ones left out. Nothing clips to
  // the frame, so callers pass rectangles that lie inside it.
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
      auto p = f.At(x, y);
      n += std::abs(p.r - cr) <= tol && std::abs(p.g - cg) <= tol && std::abs(p.b - cb) <= tol;
    }
  return n;
}

TEST(CanvasDrawing, PanelsWithAlphaAndSiblingOrder) {
  Canvas c;
  GameObject* back = c.Element("back", {0, 0}, {400, 200});
  back->AddComponent<Image>()->color = {0, 0, 1, 1};
  GameObject* front = c.Element("front", {0, 0}, {100, 100});
  front->AddComponent<Image>()->color = {1, 0, 0, 1};
  back->GetComponent<UIRect>()->sortingOrder = 1;  // drawn after `front`, so on top
  FramePixels f = c.render->CaptureNow();
  auto p = f.At(640, 360);
  EXPECT_EQ(p.b, 255);
  EXPECT_EQ(p.r, 0);
  back->GetComponent<UIRect>()->sortingOrder = 0;
  back->GetComponent<UIRect>()->alpha = 0.5f;
  f = c.render->CaptureNow();
  p = f.At(640, 360);
  EXPECT_EQ(p.r, 255) << "front now on top";
  // x 490 is inside the back panel (440 to 840) but left of the front one (590 to 690), so only
  // the blend shows: half of 255 is about 128.
  p = f.At(640 - 150, 360);
  EXPECT_NEAR(p.b, 128, 2) << "half-transparent panel over black";
}

TEST(CanvasDrawing, LabelTextIsDrawnInItsColourInsideItsRectangle) {
  Canvas c;
  GameObject* o = c.Element("score", {0, 0}, {400, 100});
  Label* l = o->AddComponent<Label>();
  l->text = "score 12";
  l->fontSize = 48;
  l->color = {0, 1, 0, 1};
  FramePixels f = c.render->CaptureNow();
  Rect r = o->GetComponent<UIRect>()->ScreenRect();
  int inside = CountNear(f, r, 0, 255, 0);
  EXPECT_GT(inside, 300) << "glyph pixels in the label's colour";
  EXPECT_EQ(CountNear(f, {0, 0, 1280, r.y}, 0, 255, 0), 0) << "nothing above the label";
  // Emptying the text shows that the pixels counted before came from the glyphs and not from the
  // element itself.
  l->text.clear();
  f = c.render->CaptureNow();
  EXPECT_EQ(CountNear(f, r, 0, 255, 0), 0);
}

class Overlay : public Behaviour<Overlay> {
 public:
  void OnGui() override {
    Gui::Style s;
    // Multiplying before dividing keeps the integer result useful: 720 * 2 / 100 is 14, while 2 /
    // 100 first would give 0.
    s.fontSize = Screen::height() * 2 / 100;
    s.color = {1, 1, 1, 1};
    Gui::Label({0, 0, static_cast<float>(Screen::width()), static_cast<float>(s.fontSize)}, "16.7 ms (60 fps)", s);
  }
};

TEST(GuiPass, LabelDrawsOnlyInsideOnGui) {
  Canvas c;
  c.world.CreateObject("fps")->AddComponent<Overlay>();
  c.world.Frame(1.f / 60);                               // starts the behaviour (headless: nothing drawn)
  Gui::Label({0, 0, 500, 100}, "outside the pass", {});  // ignored, no crash
  FramePixels f = c.render->CaptureNow();
  EXPECT_GT(CountNear(f, {0, 0, 300, 20}, 255, 255, 255, 60), 30) << "white text at the top left";
  EXPECT_EQ(CountNear(f, {0, 40, 1280, 680}, 255, 255, 255, 60), 0);
}

TEST(MissingFont, IsOneClearLineAndTheGameRunsWithoutText) {
  std::vector<std::string> lines;
  // The sink holds a reference to `lines`, so the old one must be put back before `lines` goes
  // away. The inner scope ends first, so messages from the world's teardown are caught too.
  LogSink old = SetLogSink([&](const std::string& l) { lines.push_back(l); }, true);
  {
    Canvas c("/nonexistent/DejaVuSans.ttf");
    EXPECT_FALSE(c.render->text().available());
    GameObject* o = c.Element("score", {0, 0}, {400, 100});
    o->AddComponent<Label>()->text = "score 3";
    c.world.CreateObject("fps")->AddComponent<Overlay>();
    for (int i = 0; i < 3; ++i) c.world.Frame(1.f / 60);
    FramePixels f = c.render->CaptureNow();
    EXPECT_FALSE(f.empty());
    EXPECT_EQ(CountNear(f, {0, 0, 1280, 720}, 255, 255, 255, 60), 0) << "no text drawn";
  }
  SetLogSink(old);
  int mentions = 0;
  for (auto& l : lines) mentions += l.find("fonts-dejavu-core") != std::string::npos;
  // Startup, three frames and a capture all run without a font, and the regular and bold paths are
  // both bad, yet the message may appear just once.
  EXPECT_EQ(mentions, 1);
}

}  // namespace
