// The duel on screens of every shape from 4:3 to 21:9: the world fills the whole
// screen (no bars), the interface hangs from the real screen's edges, and the
// play field is the same wherever the screen is wider or taller.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/render/render_module.h"
#include "engine/render/view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"
#include "game/match/names.h"
#include "scene_fixture.h"
#include "scenes/art.h"

namespace scenetest {
namespace {

using eng::Vec2;

int Byte(float v) { return static_cast<int>(std::lround(eng::Clamp01(v) * 255.f)); }

struct Shape {
  int w, h;
};

struct ScreenShapes : DuelFixture, ::testing::WithParamInterface<Shape> {
  eng::RenderModule* render = nullptr;
  void SetUp() override {
    DuelFixture::SetUp();
    eng::RenderOptions o;
    o.headless = true;
    o.width = GetParam().w;
    o.height = GetParam().h;
    render = &world.GetOrCreateModule<eng::RenderModule>(o);
    std::string why;
    ASSERT_TRUE(render->Start(&why)) << why;
  }
};

TEST_P(ScreenShapes, NoUniformColumnOrRowAndTheHudAtTheEdges) {
  const Shape s = GetParam();
  Load();
  Run(0.5f);
  eng::FramePixels f = render->CaptureNow();
  ASSERT_EQ(f.width, s.w);
  ASSERT_EQ(f.height, s.h);
  auto key = [&](int x, int y) {
    auto p = f.At(x, y);
    return (p.r << 16) | (p.g << 8) | p.b;
  };
  int uniformColumns = 0, uniformRows = 0;
  for (int x = 0; x < s.w; ++x) {
    bool same = true;
    for (int y = 1; y < s.h && same; ++y) same = key(x, y) == key(x, 0);
    uniformColumns += same;
  }
  // A row of sky is one colour all along; a bar is black or the camera's plain fill.
  const eng::Color fill = eng::Camera::main()->background;
  const int plain = (Byte(fill.r) << 16) | (Byte(fill.g) << 8) | Byte(fill.b);
  for (int y = 0; y < s.h; ++y) {
    std::set<int> colours;
    for (int x = 0; x < s.w && colours.size() < 2; x += 3) colours.insert(key(x, y));
    uniformRows += colours.size() == 1 && (*colours.begin() == 0 || *colours.begin() == plain);
  }
  EXPECT_EQ(uniformColumns, 0) << "bars at the sides";
  EXPECT_EQ(uniformRows, 0) << "bars above or below";

  // The best score hangs from the top right corner of the real screen.
  eng::GameObject* best = world.Find("bestScoreText");
  ASSERT_NE(best, nullptr);
  eng::Rect r = best->GetComponent<eng::UIRect>()->ScreenRect();
  const float scale = std::min(s.w / 1280.f, s.h / 720.f);
  EXPECT_NEAR(r.x + r.w, s.w - 24 * scale, 1.f);
  EXPECT_NEAR(r.y, 16 * scale, 1.f);

  // The play field: the player and the first bot at the same world points, and
  // every point of the reference space on the same world point as at 16:9 (the
  // closer look on wide screens enlarges the view, it does not move the field).
  const eng::Rect vp = eng::Camera::main()->Viewport();
  EXPECT_NEAR(eng::Camera::main()->PixelsPerUnit(), vp.h / 19.f, 1e-3f);
  EXPECT_NEAR(world.Find(game::Names::kPlayer)->position().x, -8.f, 1e-4f);
  for (Vec2 ref : {Vec2{0, 0}, Vec2{1280, 720}, Vec2{640, 360}, Vec2{200, 500}}) {
    const Vec2 at = eng::Camera::main()->ScreenToWorld(eng::Camera::main()->ReferenceToScreen(ref));
    EXPECT_NEAR(at.x, 2.5f - 9.5f * 16 / 9 + ref.x / 720 * 19, 1e-3f) << ref.x << "," << ref.y;
    EXPECT_NEAR(at.y, 9.5f - ref.y / 720 * 19, 1e-3f) << ref.x << "," << ref.y;
  }

  // No sky puts its sun behind the title or the prompts.
  Run(2.f);  // the title has slid in
  eng::Camera* cam = eng::Camera::main();
  // The sky is far away: a closer look at the duel leaves it where it was on the screen.
  const eng::Vec2 centre = cam->gameObject()->position().xy() + cam->focus;
  for (const scenes::Sky& sky : scenes::Skies()) {
    const eng::Vec2 sun = cam->WorldToScreen(centre + sky.sunAt * (1 / cam->zoom));
    const float radius = sky.sunRadius * cam->PixelsPerUnit() / cam->zoom;
    for (const char* name : {"logo", "playTapUI", "tapTap", "scoreDisplay"}) {
      eng::GameObject* o = world.Find(name);
      ASSERT_NE(o, nullptr) << name;
      const eng::Rect r = o->GetComponent<eng::UIRect>()->ScreenRect();
      const float nx = std::clamp(sun.x, r.x, r.x + r.w), ny = std::clamp(sun.y, r.y, r.y + r.h);
      EXPECT_GT(std::hypot(sun.x - nx, sun.y - ny), radius) << sky.name << " sun behind " << name;
    }
  }
}

// The bot's bar hangs top right beside the title: the title's letters as drawn
// (measured with the game's font at the drawn size) stay a margin away from it.
TEST_P(ScreenShapes, TheBotsBarStaysClearOfTheTitle) {
  Load();
  Run(2.f);              // the title has slid in
  render->CaptureNow();  // the fonts are open once a frame is drawn
  eng::GameObject* title = world.Find("logoText");
  eng::GameObject* bar = world.Find("botHealth");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->activeInHierarchy());
  const eng::Label* label = title->GetComponent<eng::Label>();
  const float k = eng::CanvasScale();
  const int px = static_cast<int>(std::lround(label->fontSize * k));
  const Vec2 text = render->text().Measure(label->text, px, label->bold);
  ASSERT_GT(text.x, 0) << "no font";
  const eng::Rect box = title->GetComponent<eng::UIRect>()->ScreenRect();
  const eng::Rect letters{box.x + box.w / 2 - text.x / 2, box.y + box.h / 2 - text.y / 2, text.x, text.y};
  const eng::Rect plate = world.Find("logo")->GetComponent<eng::UIRect>()->ScreenRect();
  const eng::Rect b = bar->GetComponent<eng::UIRect>()->ScreenRect();
  const float margin = 16 * k;
  for (const eng::Rect& t : {letters, plate}) {
    const bool apart = t.x + t.w + margin <= b.x || b.x + b.w + margin <= t.x || t.y + t.h + margin <= b.y ||
                       b.y + b.h + margin <= t.y;
    EXPECT_TRUE(apart) << "title " << t.x << ".." << t.x + t.w << " x " << t.y << ".." << t.y + t.h << ", bar " << b.x
                       << ".." << b.x + b.w << " x " << b.y << ".." << b.y + b.h;
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenShapes,
                         ::testing::Values(Shape{1280, 720}, Shape{2400, 1080}, Shape{2560, 1080}, Shape{1024, 768},
                                           Shape{2048, 1536}, Shape{2402, 1082}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
}  // namespace scenetest
