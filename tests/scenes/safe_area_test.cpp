// The screen's safe area: with insets set (a notch, rounded corners, a home
// indicator), every HUD element and button of the duel lies inside them, on
// every shape, before and during the match.
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/ui/ui.h"
#include "game/archery/bow_script.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;

struct SafeArea : DuelFixture {
  // Every shown element under `root` (its own alpha and its parents' above 0)
  // with a picture or text, as "name" and its screen rectangle.
  void Shown(GameObject* o, float alpha, std::vector<std::pair<std::string, eng::Rect>>& out) {
    if (!o->activeInHierarchy()) return;
    if (auto* r = o->GetComponent<eng::UIRect>()) {
      alpha *= r->alpha;
      if (alpha > 0.01f && (o->GetComponent<eng::Image>() || o->GetComponent<eng::Label>()) && !r->stretch)
        out.push_back({o->name, r->ScreenRect()});
    }
    for (GameObject* c : o->children()) Shown(c, alpha, out);
  }
};

TEST_F(SafeArea, EveryHudElementAndButtonLiesInsideTheInsets) {
  struct Case {
    int w, h;
    eng::Screen::Insets in;
  } cases[] = {
      {2402, 1082, {141, 0, 141, 63}},  // a phone held sideways: the notch and corners at the sides, the home bar
      {2400, 1080, {0, 60, 90, 40}},
      {1024, 768, {0, 40, 0, 40}},  // a tablet: rounded corners top and bottom
      {1280, 720, {30, 30, 30, 30}},
  };
  for (const Case& c : cases) {
    for (bool inMatch : {false, true}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (inMatch ? " in the match" : " before it"));
      eng::Screen::Set(c.w, c.h);
      eng::Screen::SetInsets(c.in);
      Load();
      Run(2.5f);  // the title and the menu have slid into place
      if (inMatch) {
        GameObject* player = world.Find(game::Names::kPlayer);
        game::BowScript* bow = player->GetComponent<game::PlayerStats>()->BowScript.get();
        bow->firstTap = true;
        world.Find(game::Names::kTotal)->GetComponent<game::Manager>()->isGameStart = true;
        Run(3.f);  // the score has slid in, the menu and the title away; the pause button shows
      }
      std::vector<std::pair<std::string, eng::Rect>> shown;
      Shown(world.Find("Canvas"), 1, shown);
      Shown(world.Find("PauseLayer"), 1, shown);  // the pause button, above the pause panel
      ASSERT_GT(shown.size(), 5u);
      if (inMatch) {
        bool pause = false;
        for (auto& [name, r] : shown) pause = pause || name == "pauseButton";
        EXPECT_TRUE(pause) << "the pause button shows in the match";
      }
      for (auto& [name, r] : shown) {
        EXPECT_GE(r.x, c.in.left - 0.5f) << name;
        EXPECT_GE(r.y, c.in.top - 0.5f) << name;
        EXPECT_LE(r.x + r.w, c.w - c.in.right + 0.5f) << name;
        EXPECT_LE(r.y + r.h, c.h - c.in.bottom + 0.5f) << name;
      }
    }
  }
  eng::Screen::SetInsets({});
  eng::Screen::Set(1280, 720);
}

// The shop: every label, plate and button inside the insets on every shape; a
// plain 16:9 screen and a wide one keep the layout as drawn.
TEST_F(SafeArea, TheShopKeepsItsButtonsAndTextInsideTheInsets) {
  struct Case {
    int w, h;
    eng::Screen::Insets in;
  } cases[] = {
      {2402, 1082, {141, 0, 141, 63}}, {2400, 1080, {0, 60, 90, 40}}, {1024, 768, {0, 40, 0, 40}},
      {1280, 720, {30, 30, 30, 30}},   {1280, 720, {60, 0, 0, 0}},    {2400, 1080, {0, 90, 0, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    eng::Screen::Set(c.w, c.h);
    eng::Screen::SetInsets(c.in);
    Load("SettingScreen");
    Run(0.5f);
    std::vector<std::pair<std::string, eng::Rect>> shown;
    Shown(world.Find("Canvas"), 1, shown);
    ASSERT_GT(shown.size(), 40u);
    for (auto& [name, r] : shown) {
      EXPECT_GE(r.x, c.in.left - 0.5f) << name;
      EXPECT_GE(r.y, c.in.top - 0.5f) << name;
      EXPECT_LE(r.x + r.w, c.w - c.in.right + 0.5f) << name;
      EXPECT_LE(r.y + r.h, c.h - c.in.bottom + 0.5f) << name;
    }
  }
  // No insets: where the layout puts them, on 16:9 and centred on a wide screen.
  for (int w : {1280, 2560}) {
    eng::Screen::Set(w, 720);
    eng::Screen::SetInsets({});
    Load("SettingScreen");
    Run(0.1f);
    const eng::Vec2 coins = world.Find("coinText")->GetComponent<eng::UIRect>()->ScreenCenter();
    const eng::Vec2 back = world.Find("backButt")->GetComponent<eng::UIRect>()->ScreenCenter();
    EXPECT_NEAR(coins.x, w / 2.f - 440, 0.5f);
    EXPECT_NEAR(coins.y, 360 - 305, 0.5f);
    EXPECT_NEAR(back.x, w / 2.f + 400, 0.5f);
    EXPECT_NEAR(back.y, 360 + 250, 0.5f);
  }
  eng::Screen::SetInsets({});
  eng::Screen::Set(1280, 720);
}

}  // namespace
}  // namespace scenetest
