// The duel's collision table and the fletching drag, checked as tables.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"
#include "scenes/fletching.h"
#include "scenes/layers.h"

namespace scenetest {
namespace {

// Compares the duel's layer collisions and the fletching's side force with rows of expected
// values, then plays a duel to see that a bot's shots leave its own health alone. The layer test
// changes settings held by the physics engine itself and puts them back at the end. The drag test
// only calls a function, while the last test loads the fixture's world and steps it.
TEST(Layers, TheDuelsCollisionTable) {
  scenes::ApplyCollisionMatrix();
  struct Case {
    int a, b;
    bool collide;
    const char* why;
  } cases[] = {
      {game::kLayerPlayerArrowOnBow, game::kLayerBody, false, "a player's arrow on the bow passes its archer"},
      {game::kLayerBotArrowOnBow, game::kLayerBody, false, "a bot's arrow on the bow passes its bot"},
      {game::kLayerPlayerArrowOnBow, game::kLayerHelmet, false, "nor the archer's helmet"},
      {game::kLayerBotArrowOnBow, game::kLayerDefault, false, "nor the ground or a block"},
      {game::kLayerPlayerArrowOnBow, game::kLayerBotArrowOnBow, false, "two nocked arrows never meet"},
      {game::kLayerDefault, game::kLayerBody, true, "a loosed arrow strikes figures"},
      {game::kLayerDefault, game::kLayerHelmet, true, "and helmets"},
      {game::kLayerDefault, game::kLayerDefault, true, "and the ground, blocks, stuck arrows"},
      {game::kLayerBody, game::kLayerBody, false, "a ragdoll never fights itself"},
      {game::kLayerBody, game::kLayerHelmet, true, "a helmet rests on a head"},
      {scenes::kLayerZones, game::kLayerDefault, false, "draw zones touch nothing"},
      {scenes::kLayerZones, game::kLayerBody, false, "draw zones touch nothing"},
      {scenes::kLayerSpawnCheck, game::kLayerBody, true, "a figure in the way delays a spawn"},
      {scenes::kLayerSpawnCheck, game::kLayerDefault, false, "a passing arrow does not"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eng::Physics2D::LayersCollide(c.a, c.b), c.collide) << c.a << "-" << c.b << ": " << c.why;
    // Asking with the layers swapped catches a table where only one order of a pair was set.
    EXPECT_EQ(eng::Physics2D::LayersCollide(c.b, c.a), c.collide) << "the table is symmetric";
  }
  // The layer table is static engine state, so without this reset a later test in the same process
  // would inherit it. The checks above are EXPECTs, so a failed row still reaches this line.
  eng::Physics2D::ResetLayerCollisions();
}

TEST(Fletching, DragActsAcrossTheShaftOnly) {
  struct Case {
    eng::Vec2 velocity;
    float axisDeg;
    eng::Vec2 force;
  } cases[] = {
      {{-30, 0}, 0, {0, 0}},     // flying straight along the shaft: no drag at all
      {{0, -10}, 0, {0, 10}},    // sideways: all of it, against the motion
      {{-10, -10}, 0, {0, 10}},  // the part along the shaft is left alone
      {{0, -10}, 90, {0, 0}},    // a shaft turned upright falling along itself
      {{10, 0}, 90, {-10, 0}},
  };
  for (const Case& c : cases) {
    // With 0.5 and 2 the expected force is as large as the sideways speed: (-10,-10) at 0 degrees
    // has (0,-10) across the shaft, which gives (0,10).
    eng::Vec2 f = scenes::Fletching::SideForce(c.velocity, c.axisDeg, 0.5f, 2);
    // The tolerance is needed because the cosine of 90 degrees is not exactly zero in floating
    // point.
    EXPECT_NEAR(f.x, c.force.x, 1e-4f) << c.velocity.x << "," << c.velocity.y << " at " << c.axisDeg;
    EXPECT_NEAR(f.y, c.force.y, 1e-4f) << c.velocity.x << "," << c.velocity.y << " at " << c.axisDeg;
  }
}

struct OwnArrows : DuelFixture {};

TEST_F(OwnArrows, BotArrowsNeverStrikeTheirOwnBot) {
  Load();
  Run(kFrame);
  auto* player = world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>();
  player->hp = 1e6f;  // the duel goes on however often the bot hits
  world.Find(game::Names::kTotal)->GetComponent<game::Manager>()->isGameStart = true;  // the bot aims
  auto* bot = world.Find(game::Names::kBot)->GetComponent<game::BotStats>();
  // Read before the long run, as the baseline for the check after it.
  const float hp = bot->hp;
  Run(30);
  EXPECT_FLOAT_EQ(bot->hp, hp);
  EXPECT_FALSE(bot->deadBool);
  // Without a hit on the player, the two checks above would also pass for a bot that never shot.
  EXPECT_LT(player->hp, 1e6f) << "the bot did shoot, and hit";
}

}  // namespace
}  // namespace scenetest
