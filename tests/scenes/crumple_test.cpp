// Death is seen: a dead figure, the player's or a bot's, folds up in the second
// before anything else happens (the reload, the bot's block dropping away).
#include <cstdio>

#include "engine/physics/physics.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;

struct Crumple : DuelFixture {
  game::BotStats* Bot() {
    for (GameObject* o : world.Objects())
      if (!o->parent() && o->name == game::Names::kBot && !o->destroyPending())
        if (auto* s = o->GetComponent<game::BotStats>()) return s;
    return nullptr;
  }
};

// Head height above the feet, measured before death and just before the second is up.
TEST_F(Crumple, DeadPlayerFoldsBeforeTheReload) {
  Load();
  Run(0.5f);
  auto* p = world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>();
  const float standing = p->head->position().y - p->legLeft1->position().y;
  const int loads = world.sceneLoads();
  p->hp = 0;
  Run(0.9f);
  ASSERT_EQ(world.sceneLoads(), loads) << "the reload still waits its second";
  ASSERT_TRUE(p->deadBool);
  const float after = p->head->position().y - p->legLeft1->position().y;
  std::printf("player head over foot: %.2f standing, %.2f after 0.9 s\n", standing, after);
  EXPECT_LT(after, standing * 0.5f) << "the body has gone down";
}

TEST_F(Crumple, DeadBotFoldsBeforeItsBlockDrops) {
  Load();
  Run(0.5f);
  game::BotStats* b = Bot();
  ASSERT_NE(b, nullptr);
  const float standing = b->head->position().y - b->legLeft1->position().y;
  b->hp = 0;
  Run(0.9f);
  ASSERT_TRUE(b->deadBool);
  const float after = b->head->position().y - b->legLeft1->position().y;
  std::printf("bot head over foot: %.2f standing, %.2f after 0.9 s\n", standing, after);
  EXPECT_LT(after, standing * 0.5f);
}

}  // namespace
}  // namespace scenetest
