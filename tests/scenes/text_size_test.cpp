// No text a player must read is smaller than 1.6 mm capital height on a 6.5"
// 20:9 phone. Measured with the game's own fonts: the height of a capital "H"
// (SDL_ttf's glyph metrics) at the size each label is drawn at, in reference
// pixels, of which the phone's 67.7 mm short side holds 720.
#include <SDL_ttf.h>

#include <cstdio>
#include <string>

#include "engine/render/text.h"
#include "engine/services/leaderboard_screen.h"
#include "engine/ui/ui.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

constexpr double kMmPerReferencePixel = 6.5 * 25.4 * 9 / 21.9317 / 720;
constexpr double kMinCapMm = 1.6;

struct TextSize : DuelFixture {
  TTF_Font* fonts[2][200] = {};
  void SetUp() override {
    DuelFixture::SetUp();
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  }
  void TearDown() override {
    for (auto& face : fonts)
      for (TTF_Font*& f : face)
        if (f) TTF_CloseFont(f);
    TTF_Quit();
  }
  TTF_Font* Font(bool bold, int px) {
    TTF_Font*& f = fonts[bold ? 1 : 0][px];
    if (!f) f = TTF_OpenFont(bold ? eng::kDefaultBoldFontPath : eng::kDefaultFontPath, px);
    return f;
  }
  double CapMm(bool bold, int px) {
    int minx, maxx, miny, maxy, advance;
    TTF_Font* f = Font(bold, px);
    if (!f || TTF_GlyphMetrics(f, 'H', &minx, &maxx, &miny, &maxy, &advance) != 0) return -1;
    return maxy * kMmPerReferencePixel;
  }
  // The size a label is drawn at: its own, or for a label that shrinks to fit, the
  // size at which its text fits its box.
  int DrawnSize(const eng::Label& l) {
    int px = l.fontSize;
    const auto* rect = l.gameObject()->GetComponent<eng::UIRect>();
    if (l.fit != eng::TextFit::ShrinkThenCut || !rect || l.text.empty()) return px;
    for (; px > 1; --px) {
      int w = 0, h = 0;
      TTF_Font* f = Font(l.bold, px);
      if (f && TTF_SizeUTF8(f, l.text.c_str(), &w, &h) == 0 && w <= rect->size.x) break;
    }
    return px;
  }
  void CheckEveryLabel(const std::string& scene) {
    int checked = 0;
    double smallest = 1e9;
    std::string smallestName;
    for (eng::GameObject* o : world.Objects())
      for (const auto& c : o->components())
        if (auto* l = dynamic_cast<eng::Label*>(c.get())) {
          const double mm = CapMm(l->bold, DrawnSize(*l));
          ASSERT_GT(mm, 0) << "no font";
          ++checked;
          if (mm < smallest) {
            smallest = mm;
            smallestName = o->name;
          }
          EXPECT_GE(mm, kMinCapMm) << scene << ": \"" << l->text << "\" (" << o->name << ") at " << l->fontSize
                                   << " px has " << mm << " mm capitals";
        }
    std::printf("%s: %d labels, smallest capitals %.2f mm (%s)\n", scene.c_str(), checked, smallest,
                smallestName.c_str());
    EXPECT_GT(checked, 10);
  }
};

TEST_F(TextSize, EveryLabelOfTheDuelAndTheShopHasCapitalsOfAtLeast16Mm) {
  for (const char* scene : {"MainScreen", "SettingScreen"}) {
    eng::Settings::SetInt("scoreBest", 30);  // every arrow kind open: their texts show in full
    Load(scene);
    Run(0.2f);
    CheckEveryLabel(scene);
  }
}

// The board over the duel: a full one, every row watchable, the own line and the hint.
TEST_F(TextSize, TheLeaderboardOverTheDuelHasCapitalsOfAtLeast16Mm) {
  Load("MainScreen");
  Run(0.2f);
  eng::LeaderboardScreen board;
  std::vector<eng::LeaderboardRow> rows;
  for (int i = 0; i < eng::LeaderboardScreen::kRows; ++i)
    rows.push_back({i + 1, "Archer " + std::to_string(1000 + i), 90 - i, i == 3, i == 7, "r" + std::to_string(i)});
  board.Fill("Signed in as Archer 1003", rows, "You: 4th of 1,204, best 87");
  board.Show(0);
  Run(0.2f);
  ASSERT_TRUE(board.showing());
  CheckEveryLabel("leaderboard");
}

}  // namespace
}  // namespace scenetest
