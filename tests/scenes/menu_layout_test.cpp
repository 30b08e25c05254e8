// The menu over the duel: its buttons sit clear of the draw start zone, so a tap
// on one never nocks an arrow, and the help overlay goes with the menu.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/screen.h"
#include "engine/physics/physics.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "game/archery/bow_script.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

struct Menu : DuelFixture {
  game::BowScript* bow() {
    return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>()->BowScript.get();
  }
};

TEST_F(Menu, ButtonsStayClearOfTheDrawStartZone) {
  // Wide screens take a closer look at the duel: the zone grows on the screen there.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}, std::pair{2402, 1082}, std::pair{2520, 1080},
                      std::pair{1024, 768}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    eng::Screen::Set(w, h);
    Load();
    Run(2.5f);  // the panel has risen into place
    auto* zone = static_cast<eng::CircleCollider2D*>(bow()->DrawStartArea.get());
    ASSERT_NE(zone, nullptr);
    for (const char* name : {"shopButton", "helpButton", "soundButton", "rateButton", "leaderboardButton"}) {
      eng::GameObject* button = world.Find(name);
      ASSERT_NE(button, nullptr) << name;
      eng::Rect r = button->GetComponent<eng::UIRect>()->ScreenRect();
      // No corner or centre of the button lies in the zone.
      for (eng::Vec2 p : {eng::Vec2{r.x, r.y}, eng::Vec2{r.x + r.w, r.y}, eng::Vec2{r.x, r.y + r.h},
                          eng::Vec2{r.x + r.w, r.y + r.h}, eng::Vec2{r.x + r.w / 2, r.y + r.h / 2}})
        EXPECT_FALSE(zone->OverlapPoint(eng::Camera::main()->ScreenToWorld(p))) << name;
    }
  }
  eng::Screen::Set(1280, 720);
}

TEST_F(Menu, TappingAMenuButtonNocksNoArrow) {
  Load();
  Run(2.5f);
  eng::GameObject* help = world.Find("helpSqure");
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->activeSelf()) << "a fresh player sees the help";
  eng::Vec2 at = world.Find("helpButton")->GetComponent<eng::UIRect>()->ScreenCenter();
  input().Down(at);
  Run(kFrame);
  input().Up();
  Run(kFrame);
  EXPECT_FALSE(help->activeSelf()) << "the tap reached the help button";
  EXPECT_EQ(eng::Settings::GetInt(game::Keys::kHelpOnOff), 1);
  EXPECT_FALSE(bow()->drawingBow);
  EXPECT_FALSE(bow()->firstTap);
}

}  // namespace
}  // namespace scenetest
