// Labels that must stay inside their rectangle: shrink first, then cut whole
// characters and end with an ellipsis.
#include <gtest/gtest.h>

#include "engine/input/input_module.h"
#include "engine/render/render_module.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"

using namespace eng;

namespace {

// A pretend font: 'W' is as wide as the size, other bytes of a character half
// of it, so widths are easy to reason about.
float FakeWidth(const std::string& t, int px) {
  float w = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: same character
    w += c == 'W' ? static_cast<float>(px) : px * 0.5f;
  }
  return w;
}

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

TEST(TextFit, ShrinksThenCutsOnCharacterBoundaries) {
  struct Case {
    std::string text;
    float width;
    int wantSize;
    std::string wantText;
  } cases[] = {
      {"abc", 100, 20, "abc"},                         // fits: unchanged
      {"abcdefghij", 70, 14, "abcdefghij"},            // 100 wide at 20: shrinks to 14 (70)
      {"WWWWWWWWWW", 100, 14, "WWWWWW\u2026"},         // floor 14: 6 W + ellipsis = 91
      {"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ", 60, 14, "ÄÄÄÄÄÄÄ\u2026"},   // two-byte letters are never split
      {"ab  cd  ef  gh  ij", 50, 14, "ab  cd\u2026"},  // 6 characters and the ellipsis: 49
      {"ab  cd  ef  gh  ij", 45, 14, "ab  c\u2026"},   // a cut before spaces drops them
      {"", 10, 20, ""},
  };
  for (const Case& k : cases) {
    FittedText f = FitText(k.text, 20, 14, k.width, FakeWidth);
    EXPECT_EQ(f.pixelSize, k.wantSize) << k.text;
    EXPECT_EQ(f.text, k.wantText) << k.text;
    EXPECT_TRUE(ValidUtf8(f.text)) << k.text;
    if (!k.text.empty()) {
      EXPECT_LE(FakeWidth(f.text, f.pixelSize), k.width) << k.text;
    }
  }
}

// With the real font: a 24-character name of wide letters and a long score stay
// inside their columns, so nothing of the name is drawn over the score.
TEST(TextFit, LongNameNeverDrawsPastItsColumn) {
  World world;
  RenderOptions o;
  o.headless = true;
  auto* render = &world.GetOrCreateModule<RenderModule>(o);
  ASSERT_TRUE(render->Start());
  world.GetOrCreateModule<InputModule>();
  world.GetOrCreateModule<UIModule>();
  auto column = [&](const std::string& name, float x, float w, const std::string& text, TextAlign align) {
    GameObject* g = world.CreateObject(name);
    UIRect* r = g->AddComponent<UIRect>();
    r->anchoredPosition = {x, 0};
    r->size = {w, 36};
    Label* l = g->AddComponent<Label>();
    l->text = text;
    l->fontSize = 26;
    l->color = {1, 1, 1, 1};
    l->align = align;
    l->fit = TextFit::ShrinkThenCut;
    return r;
  };
  UIRect* name = column("name", -100, 420, std::string(24, 'W'), TextAlign::MiddleLeft);
  column("score", 190, 150, "", TextAlign::MiddleRight);
  const Rect nr = name->ScreenRect();
  auto count = [&](int& inside, int& outside) {
    FramePixels f = render->CaptureNow();
    inside = outside = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) {
        if (f.At(x, y).r < 128) continue;
        const bool in = x >= nr.x - 1 && x <= nr.x + nr.w + 1;
        (in ? inside : outside)++;
      }
  };
  int inside, outside;
  count(inside, outside);
  EXPECT_GT(inside, 200);  // the name is drawn
  EXPECT_EQ(outside, 0);   // and none of it past its column
  name->gameObject()->GetComponent<Label>()->fit = TextFit::Overflow;
  count(inside, outside);
  EXPECT_GT(outside, 100);  // unfitted, the same name runs over the score column

  TextRenderer& text = render->text();
  FittedText fitted =
      FitText(std::string(24, 'W'), 26, 18, nr.w, [&](const std::string& t, int px) { return text.Measure(t, px).x; });
  EXPECT_NE(fitted.text.find("\u2026"), std::string::npos);
  EXPECT_LE(text.Measure(fitted.text, fitted.pixelSize).x, nr.w);
}

}  // namespace
