// The web page's fonts are cut down at build time to what the game writes and what
// players' names need (web/fonts/glyphs.txt, cut into the build folder's fonts/).
// Every character the game's sources write, the characters of a table of names,
// and every string the duel, its game over and the shop draw have their glyphs in
// both cut faces.
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/render_module.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

namespace fs = std::filesystem;

std::string Dir(const char* variable) {
  const char* d = std::getenv(variable);
  return d ? d : "";
}
std::string CutFont(bool bold) {
  return Dir("TALLOW_BINARY_DIR") + (bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf");
}

std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string Hex(uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(c));
  return b;
}

// Characters the game's own code can write: printable ASCII (its literals), and
// every other character in a source file outside the service's, as itself or as
// a \u escape.
std::set<uint32_t> SourceCharacters() {
  std::set<uint32_t> out;
  for (uint32_t c = 0x20; c < 0x7F; ++c) out.insert(c);
  const fs::path src = fs::path(Dir("TALLOW_SOURCE_DIR")) / "src";
  const std::regex escape(R"(\\u([0-9A-Fa-f]{4})|\\U([0-9A-Fa-f]{8}))");
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    const fs::path p = e.path();
    if (!e.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
    if (p.lexically_relative(src).begin()->string() == "server") continue;
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (uint32_t c : CodePoints(s))
      if (c >= 0x80) out.insert(c);
    for (std::sregex_iterator m(s.begin(), s.end(), escape), end; m != end; ++m)
      out.insert(static_cast<uint32_t>(std::stoul((*m)[1].matched ? (*m)[1].str() : (*m)[2].str(), nullptr, 16)));
  }
  return out;
}

class CutFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    for (bool bold : {false, true}) {
      faces_[bold] = TTF_OpenFont(CutFont(bold).c_str(), 16);
      ASSERT_NE(faces_[bold], nullptr) << CutFont(bold) << ": " << TTF_GetError();
    }
  }
  void TearDown() override {
    for (TTF_Font* f : faces_)
      if (f) TTF_CloseFont(f);
    TTF_Quit();
  }
  // The characters of `cs` a face lacks, as "U+XXXX (regular)".
  std::vector<std::string> Missing(const std::set<uint32_t>& cs) const {
    std::vector<std::string> out;
    for (uint32_t c : cs)
      for (bool bold : {false, true})
        if (!TTF_GlyphIsProvided32(faces_[bold], c)) out.push_back(Hex(c) + (bold ? " (bold)" : " (regular)"));
    return out;
  }
  TTF_Font* faces_[2] = {nullptr, nullptr};
};

TEST_F(CutFonts, HaveEveryCharacterTheGameWrites) {
  const std::set<uint32_t> cs = SourceCharacters();
  EXPECT_TRUE(cs.count(0x2026)) << "the ellipsis of a label cut to fit is among them";
  EXPECT_EQ(Missing(cs), std::vector<std::string>{});
}

TEST_F(CutFonts, HaveTheCharactersOfPlayersNames) {
  const char* names[] = {
      "Zoë Ångström",    "Łukasz Wróbel", "Şükrü Ğündüz", "Nguyễn Thị Ánh", "Ærøskøbing Æsir", "Ioana Țăranu",
      "José Ñúñez",      "Ŵyn ap Siôn",   "Σωκράτης",     "Дмитрий Ёлкин",  "Ґанна Їжак",      "O'Brien-Smith",
      "x_X.42 (pro) #1", "Ðorđe Šćepan",  "ǅemal Ǆ",      "Maëlle «Mä»",    "Straße №7 ™",     "l’été — ok…",
  };
  for (const char* name : names) {
    std::set<uint32_t> cs;
    for (uint32_t c : CodePoints(name)) cs.insert(c);
    EXPECT_EQ(Missing(cs), std::vector<std::string>{}) << name;
  }
}

// What the game really draws: the duel with its HUD, the player falling and the
// game over, then the shop, through the headless renderer on the cut fonts.
struct DrawnWithCutFonts : DuelFixture {
  eng::RenderModule* render = nullptr;
  void SetUp() override {
    DuelFixture::SetUp();
    eng::RenderOptions o;
    o.headless = true;
    o.width = 1280;
    o.height = 720;
    o.fontPath = CutFont(false);
    o.boldFontPath = CutFont(true);
    render = &world.GetOrCreateModule<eng::RenderModule>(o);
    render->AddScreenPass(world.GetModule<eng::UIModule>());  // made before the renderer
    std::string why;
    ASSERT_TRUE(render->Start(&why)) << why;
  }
  void Draw(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
      Run(0.1f);
      render->RenderNow();
    }
  }
};

TEST_F(DrawnWithCutFonts, EveryStringOfTheDuelAndTheShopHasItsGlyphs) {
  Load();
  Draw(2);
  ASSERT_TRUE(render->text().available()) << "the cut fonts do not open";
  eng::GameObject* player = world.Find(game::Names::kPlayer);
  ASSERT_NE(player, nullptr);
  player->GetComponent<game::PlayerStats>()->hp = 0;  // the game over comes up
  Draw(3);
  Load("SettingScreen");
  Draw(1);
  const std::set<uint32_t>& drawn = render->text().drawnCharacters();
  for (char c : std::string("0123aeioASM"))
    EXPECT_TRUE(drawn.count(static_cast<uint32_t>(c))) << "'" << c << "' never drawn: the screens drew no text?";
  std::string missing;
  for (uint32_t c : render->text().missingGlyphs()) missing += Hex(c) + " ";
  EXPECT_EQ(missing, "") << "characters drawn as boxes";
}

}  // namespace
}  // namespace scenetest
