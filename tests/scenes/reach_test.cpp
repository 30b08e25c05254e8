// Every bot the spawner can place can be shot: from the player's bow, a full
// draw turned no further than the bow turns sends an arrow onto the bot's head,
// and the thumb that makes that draw stays on the screen, on every shape of
// screen from 4:3 to 21:9.
#include <cmath>
#include <cstdio>

#include "engine/core/screen.h"
#include "engine/physics/physics.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_spawn.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"
#include "scenes/tuning.h"

namespace scenetest {
namespace {

using eng::Vec2;

struct Reach : DuelFixture {
  game::BowScript& bow() {
    return *world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>()->BowScript.get();
  }
};

// The lower of the two elevations (radians) that put a shot of `speed` from
// `from` through `to` in a vacuum; false if it cannot get there at all.
bool Elevation(Vec2 from, Vec2 to, float speed, float g, float* radians) {
  const float dx = to.x - from.x, dy = to.y - from.y, v2 = speed * speed;
  const float disc = v2 * v2 - g * (g * dx * dx + 2 * dy * v2);
  if (dx <= 0 || disc < 0) return false;
  *radians = std::atan((v2 - std::sqrt(disc)) / (g * dx));
  return true;
}

TEST_F(Reach, EverySpawnSpotCanBeHitByAFullDrawWithinTheBowsTurnOnEveryScreenShape) {
  struct Shape {
    int w, h;
  } shapes[] = {{1024, 768}, {2048, 1536}, {1280, 720}, {2400, 1080}, {2520, 1080}, {915, 412}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    eng::Screen::Set(shape.w, shape.h);
    for (int kind = 0; kind < game::PlayerArrowSet::kKinds; ++kind) {
      eng::Settings::SetInt(game::Keys::kPlayerArrowSet, kind);
      Load();
      Run(0.2f);
      game::BowScript& b = bow();
      const Vec2 s = b.BowShaft->position().xy(), mn = b.MinDrawAnchor->position().xy();
      const float full = b.FullDrawLength(), limit = b.MaxRotationAngleRadians;
      const float radius = (mn - s).Length() + full, speed = b.FireSpeed;  // a full draw: release factor 1
      const float g = -eng::Physics2D::gravity().y;
      float worst = 0;
      Vec2 worstSpot;
      for (float x = game::BotSpawn::kSpotXMin; x <= game::BotSpawn::kSpotXMax + 1e-3f; x += 0.25f)
        for (float y = game::BotSpawn::kSpotYMin; y <= game::BotSpawn::kSpotYMax + 1e-3f; y += 0.25f) {
          const Vec2 head = Vec2{x, y} + Vec2{0, scenes::tuning::figure::kHeadY};
          float theta = 0;
          bool ok = true;
          for (int i = 0; i < 4 && ok; ++i) {  // the arrow leaves from the draw point, which swings with the aim
            const Vec2 dir{std::cos(theta), std::sin(theta)};
            ok = Elevation(s - dir * radius + dir * 1.f, head, speed, g, &theta);
          }
          ASSERT_TRUE(ok) << "out of range: " << x << "," << y;
          if (std::fabs(theta) > worst) {
            worst = std::fabs(theta);
            worstSpot = {x, y};
          }
          EXPECT_LE(std::fabs(theta), limit) << "spot " << x << "," << y << " needs " << theta * eng::kRad2Deg
                                             << " degrees, the bow turns " << limit * eng::kRad2Deg;
          // The thumb for that draw, on the screen.
          const Vec2 dir{std::cos(theta), std::sin(theta)};
          const Vec2 touch = Screen(b.TouchForDraw(s - dir * radius));
          EXPECT_TRUE(touch.x >= 0 && touch.y >= 0 && touch.x <= shape.w && touch.y <= shape.h)
              << "spot " << x << "," << y << ": the thumb would be off the screen at " << touch.x << "," << touch.y;
        }
      std::printf("kind %d, %dx%d: steepest %.1f degrees (spot %.2f,%.2f), the bow turns %.1f\n", kind, shape.w,
                  shape.h, worst * eng::kRad2Deg, worstSpot.x, worstSpot.y, limit * eng::kRad2Deg);
    }
  }
  eng::Screen::Set(1280, 720);
}

}  // namespace
}  // namespace scenetest
