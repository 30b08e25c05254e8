// The lower legs at death: a living figure stands on heavy shins, and a dead
// one must lose that ballast, or its shins stay bolted upright and the knees
// hold the body up while only the hips fold. Friction out of the hinges alone
// already drops the head a good way, so the head is not what tells; the knees
// and the shins are.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/physics/physics.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/crumple.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;

struct CrumpleLegs : DuelFixture {
  game::BotStats* Bot() {
    for (GameObject* o : world.Objects())
      if (!o->parent() && o->name == game::Names::kBot && !o->destroyPending())
        if (auto* s = o->GetComponent<game::BotStats>()) return s;
    return nullptr;
  }
};

float Mass(GameObject* part) {
  auto* body = part ? part->GetComponent<eng::Rigidbody2D>() : nullptr;
  return body ? body->mass() : -1;
}

// The figure's parts as the check needs them, whoever it is.
struct Legs {
  GameObject *thigh, *shinLeft, *shinRight;
  float* hp;
  bool* dead;
};

template <class Stats>
Legs LegsOf(Stats& s) {
  return {s.legLeft0.get(), s.legLeft1.get(), s.legRight1.get(), &s.hp, &s.deadBool};
}

TEST_F(CrumpleLegs, ADeadFiguresShinsLoseTheirBallastAndGoDown) {
  for (const bool player : {true, false}) {
    SCOPED_TRACE(player ? "the player" : "a bot");
    Load();
    Run(0.5f);
    game::BotStats* bot = Bot();
    ASSERT_NE(bot, nullptr);
    Legs legs = player ? LegsOf(*world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>()) : LegsOf(*bot);
    ASSERT_NE(legs.thigh, nullptr);
    ASSERT_NE(legs.shinLeft, nullptr);
    ASSERT_NE(legs.shinRight, nullptr);
    EXPECT_GT(Mass(legs.shinLeft), game::kLimpLowerLegMass) << "a living figure stands on ballast";
    EXPECT_GT(Mass(legs.shinRight), game::kLimpLowerLegMass);
    const float kneeStanding = legs.thigh->position().y - legs.shinLeft->position().y;
    const float leftStanding = legs.shinLeft->rotation(), rightStanding = legs.shinRight->rotation();

    *legs.hp = 0;
    float tippedLeft = 0, tippedRight = 0;
    for (int i = 0; i < 54; ++i) {  // 0.9 s: the second before the reload or the block drop
      Run(kFrame);
      tippedLeft = std::max(tippedLeft, std::fabs(legs.shinLeft->rotation() - leftStanding));
      tippedRight = std::max(tippedRight, std::fabs(legs.shinRight->rotation() - rightStanding));
    }
    ASSERT_TRUE(*legs.dead);
    const float knee = legs.thigh->position().y - legs.shinLeft->position().y;
    std::printf("%s: knee over foot %.2f standing, %.2f after 0.9 s; shins tipped %.1f and %.1f degrees\n",
                player ? "player" : "bot", kneeStanding, knee, tippedLeft, tippedRight);
    EXPECT_LE(Mass(legs.shinLeft), game::kLimpLowerLegMass) << "the ballast went at the death";
    EXPECT_LE(Mass(legs.shinRight), game::kLimpLowerLegMass);
    // The player folds at the knees; a bot, its chest pushed back from the
    // player, goes over its heels with the knees near straight.
    if (player) {
      EXPECT_LT(knee, kneeStanding * 0.5f) << "the knees went down with the body";
    }
    EXPECT_GT(tippedLeft, 4.f) << "the shins tip instead of standing bolted upright";
    EXPECT_GT(tippedRight, 4.f);
  }
}

}  // namespace
}  // namespace scenetest
