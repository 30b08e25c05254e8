// The duel's framing on screens of every shape: on wide screens the camera
// takes a closer look, so the figures fill the picture, yet both archers, their
// bows and the tops of both stands stay whole on screen, under the score band;
// the play field does not change (the world under a reference point is the same).
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_script.h"
#include "game/bots/block_bot.h"
#include "game/bots/bot_spawn.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "game/ui/bot_hud.h"
#include "game/ui/duel_framing.h"
#include "scene_fixture.h"
#include "scenes/bot.h"

namespace scenetest {
namespace {

using eng::GameObject;
using eng::Vec2;

struct Framing : DuelFixture {
  // Puts the standing bot (and its block) at `spot` instead of the first one.
  void StandBotAt(Vec2 spot) {
    for (GameObject* o : world.Objects())
      if (!o->parent() && o->activeInHierarchy() && (o->name == game::Names::kBot || o->GetComponent<game::BlockBot>()))
        eng::Destroy(o);
    auto* spawn = world.Find(game::Names::kTotal)->GetComponent<game::BotSpawn>();
    scenes::BotTemplates t{spawn->botTemplate.get(), spawn->blockTemplate.get(), spawn->helmetTemplate.get()};
    scenes::PlaceBot(world, t, spot);
  }
  // Every body of a figure (its bow too), in screen pixels.
  std::vector<Vec2> Parts(const char* name) {
    std::vector<Vec2> out;
    for (GameObject* root : world.Objects()) {
      if (root->parent() || root->name != name || root->destroyPending()) continue;
      std::vector<GameObject*> parts{root};
      for (size_t i = 0; i < parts.size(); ++i)
        for (GameObject* child : parts[i]->children())
          if (child->name.rfind("Arrow", 0) != 0 && child->activeInHierarchy()) parts.push_back(child);
      for (GameObject* p : parts)
        if (p->GetComponent<eng::Rigidbody2D>()) out.push_back(Screen(p->position().xy()));
    }
    return out;
  }
};

TEST_F(Framing, BothArchersAndTheirStandsShowWholeAndTheFiguresFillWideScreens) {
  struct Shape {
    int w, h;
    // The player's height (head top to feet) over the screen's height, at least:
    // in the match with the bot at most 3 units up (8 spots of 11), higher up, and
    // before the first shot, while the draw zone keeps left of the menu panel.
    float leastLow, leastHigh, leastBeforeTheFirstShot;
  } shapes[] = {
      {2400, 1080, 0.36f, 0.26f, 0.27f},  // 20:9; the plain 16:9 view made it 0.26
      {2402, 1082, 0.36f, 0.26f, 0.27f},  // the 6.5" phone at its device pixels
      {2520, 1080, 0.36f, 0.26f, 0.27f},  // 21:9
      {1280, 720, 0.25f, 0.25f, 0.25f},   // 16:9: the plain view
      {1024, 768, 0.19f, 0.19f, 0.19f},   // 4:3: as wide as the duel needs, already
      {2048, 1536, 0.19f, 0.19f, 0.19f},
  };
  const Vec2 spots[] = {{7, -4}, {12, -4}, {7, 7}, {12, 7}, {11, 1.5f}, {9.5f, 3}, {8, 5}};
  for (const Shape& s : shapes) {
    for (Vec2 spot : spots)
      for (bool shot : {false, true}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " bot at " + std::to_string(spot.x) + "," +
                     std::to_string(spot.y) + (shot ? " in the match" : " before the first shot"));
        eng::Screen::Set(s.w, s.h);
        Load();
        Run(0.1f);
        StandBotAt(spot);
        world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>()->BowScript->shotOnce = shot;
        Run(1.5f);  // the camera has settled on the new bot
        eng::Camera* cam = eng::Camera::main();
        ASSERT_NE(cam, nullptr);
        if (s.w * 9 == s.h * 16) {
          EXPECT_EQ(cam->zoom, 1.f) << "16:9 keeps the plain view";
        }
        const float ppu = cam->PixelsPerUnit();
        const float top = s.h * 0.1f;  // the bars' band, with slack
        std::vector<eng::Rect> hud;    // the player's vitals bottom left, the pause button top left
        for (const char* name : {"hpCaption", "hpBar", "staminaText", "pauseButton"}) {
          // The pause button hides until the first draw, on its own layer above the pause panel.
          GameObject* o = world.Find("Canvas")->FindChild(name);
          if (!o) o = world.Find("PauseLayer")->FindChild(name);
          ASSERT_NE(o, nullptr) << name;
          hud.push_back(o->GetComponent<eng::UIRect>()->ScreenRect());
        }
        for (const char* name : {game::Names::kPlayer, game::Names::kBot}) {
          const std::vector<Vec2> parts = Parts(name);
          ASSERT_FALSE(parts.empty()) << name;
          for (Vec2 p : parts) {
            // A part's centre at least half a limb inside every edge: nothing cut.
            const float reach = 0.55f * ppu;
            EXPECT_TRUE(p.x >= reach && p.x <= s.w - reach && p.y >= top && p.y <= s.h - reach)
                << name << " part at " << p.x << "," << p.y;
            for (const eng::Rect& r : hud) {
              const eng::Rect near{r.x - reach / 2, r.y - reach / 2, r.w + reach, r.h + reach};
              EXPECT_FALSE(near.Contains(p))
                  << name << " part at " << p.x << "," << p.y << " under the HUD at " << r.x << "," << r.y;
            }
          }
        }
        // The tops of both stands: the player's ground under its feet, the bot's block.
        const Vec2 ground = Screen({-8, -6}), block = Screen({spot.x, spot.y - 4.9f});
        for (Vec2 p : {ground, block}) EXPECT_TRUE(p.x > 0 && p.x < s.w && p.y > 0 && p.y < s.h) << p.x << "," << p.y;
        const float figure = (Screen({-8, -5.93f}).y - Screen({-8, -1.03f}).y) / s.h;
        EXPECT_GE(figure, !shot         ? std::min(s.leastBeforeTheFirstShot, s.leastHigh)
                          : spot.y <= 3 ? s.leastLow
                                        : s.leastHigh);
        // Same play field: the reference space's corners on the same world points.
        const Vec2 corner = cam->ScreenToWorld(cam->ReferenceToScreen({0, 0}));
        EXPECT_NEAR(corner.x, 2.5f - 9.5f * 16 / 9, 1e-3f);
        EXPECT_NEAR(corner.y, 9.5f, 1e-3f);
      }
  }
  eng::Screen::Set(1280, 720);
}

// Where the closer look comes from: every box fitted inside its bands, as close
// as the boxes allow, and never closer at 16:9 or narrower.
TEST(DuelFramingLook, FitsEveryBoxInsideItsBandsAndKeepsThePlainViewUpTo16By9) {
  using F = game::DuelFraming;
  const std::vector<F::Keep> keep{{{-9, -7, 3, 6}, F::kPlayerBands}, {{7, -9, 3, 6}, F::kBotBands}};
  const Vec2 eye{2.5f, 0};
  for (float aspect : {4.f / 3, 16.f / 9}) {
    const auto look = F::Frame(keep, eye, 9.5f, aspect);
    EXPECT_EQ(look.zoom, 1.f);
    EXPECT_EQ(look.focus.x, 0.f);
    EXPECT_EQ(look.focus.y, 0.f);
  }
  for (float aspect : {2.f, 20.f / 9, 21.f / 9}) {
    SCOPED_TRACE(aspect);
    const auto look = F::Frame(keep, eye, 9.5f, aspect);
    EXPECT_GT(look.zoom, 1.f);
    const float h = 19 / look.zoom, w = h * aspect, px = h / 720;  // world units per reference pixel
    const Vec2 c = eye + look.focus;
    for (const F::Keep& k : keep) {
      EXPECT_GE(k.box.x, c.x - w / 2 + k.bands.left * px - 1e-3f);
      EXPECT_LE(k.box.x + k.box.w, c.x + w / 2 - k.bands.right * px + 1e-3f);
      EXPECT_GE(k.box.y, c.y - h / 2 + k.bands.bottom * px - 1e-3f);
      EXPECT_LE(k.box.y + k.box.h, c.y + h / 2 - k.bands.top * px + 1e-3f);
    }
    // As close as it goes: a step closer leaves some box outside its bands.
    const float closer = look.zoom + 0.02f;
    if (closer <= 1 + F::kZoomPerExtraWidth * (aspect * 9 / 16 - 1)) {
      const float h2 = 19 / closer, w2 = h2 * aspect;
      const float px2 = h2 / 720;
      float x0 = -1e9f, x1 = 1e9f, y0 = -1e9f, y1 = 1e9f;
      for (const F::Keep& k : keep) {
        x1 = std::min(x1, k.box.x + w2 / 2 - k.bands.left * px2);
        x0 = std::max(x0, k.box.x + k.box.w - w2 / 2 + k.bands.right * px2);
        y1 = std::min(y1, k.box.y + h2 / 2 - k.bands.bottom * px2);
        y0 = std::max(y0, k.box.y + k.box.h - h2 / 2 + k.bands.top * px2);
      }
      EXPECT_TRUE(x0 > x1 || y0 > y1) << "a closer look " << closer << " would fit";
    }
  }
}

}  // namespace
}  // namespace scenetest
