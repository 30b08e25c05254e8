// The duel end to end, in the real "MainScreen": pointer input drawn through the
// input module, frames of 1/60 s, the physics doing the rest.
#include <cmath>
#include <set>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/services/house_ads.h"
#include "engine/storage/settings.h"
#include "game/archery/arrow.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_aim_bow.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;
using eng::Vec2;

struct Duel : DuelFixture {
  game::Manager* manager() { return world.Find(game::Names::kTotal)->GetComponent<game::Manager>(); }
  game::BotSpawn* spawner() { return world.Find(game::Names::kTotal)->GetComponent<game::BotSpawn>(); }
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  game::BowScript* bow() { return player()->BowScript.get(); }
  std::vector<game::BotStats*> bots() {
    std::vector<game::BotStats*> out;
    for (GameObject* o : world.Objects())
      if (!o->parent() && o->name == game::Names::kBot && !o->destroyPending())
        if (auto* s = o->GetComponent<game::BotStats>()) out.push_back(s);
    return out;
  }
  game::BotStats* bot() { return bots().empty() ? nullptr : bots().front(); }

  // Press on the string, pull it to the draw point `aim` (the thumb goes further)
  // over a few frames, let go.
  void Shoot(Vec2 drawPoint) {
    Vec2 rest = bow()->MinDrawAnchor->position().xy();
    Vec2 aim = bow()->TouchForDraw(drawPoint);
    input().Down(Screen(rest));
    Run(kFrame);
    for (int i = 1; i <= 12; ++i) {
      input().Move(Screen(rest + (aim - rest) * (i / 12.f)));
      Run(kFrame);
    }
    input().Up();
    Run(kFrame);
  }

  // The draw point that sends an arrow from this bow onto `target` on the flatter
  // arc (the arrow leaves with its head a shaft's length ahead of the draw point).
  Vec2 AimAt(Vec2 target, float pull = 1.15f) {
    game::BowScript& b = *bow();
    Vec2 s = b.BowShaft->position().xy(), mn = b.MinDrawAnchor->position().xy();
    float full = (b.MaxDrawAnchor->position().xy() - mn).Length();
    float radius = (mn - s).Length() + pull * full, speed = pull * b.FireSpeed, g = 9.81f;
    float theta = 0;
    for (int i = 0; i < 3; ++i) {
      Vec2 dir{std::cos(theta), std::sin(theta)};
      Vec2 from = s - dir * radius + dir * 1.f;
      float dx = target.x - from.x, dy = target.y - from.y, v2 = speed * speed;
      theta = std::atan((v2 - std::sqrt(v2 * v2 - g * (g * dx * dx + 2 * dy * v2))) / (g * dx));
    }
    return s - Vec2{std::cos(theta), std::sin(theta)} * radius;
  }

  // Runs until `done` holds or the time is up; the seconds it took, or -1.
  template <class Fn>
  float RunUntil(Fn done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return i * kFrame;
      Run(kFrame);
    }
    return done() ? seconds : -1.f;
  }
};

TEST_F(Duel, DrawnAndReleasedArrowKillsTheBotWithAHeadShot) {
  Load();
  Run(0.5f);  // everything settled on its feet
  game::BotStats* b = bot();
  ASSERT_NE(b, nullptr);
  const float hpBefore = b->hp;
  GameObject* head = b->head.get();
  Shoot(AimAt(head->position().xy()));
  EXPECT_TRUE(bow()->firstTap);
  ASSERT_GE(RunUntil([&] { return b->deadBool; }, 3), 0) << "hp left " << b->hp;
  EXPECT_LE(b->hp, hpBefore - 3 * 1.f + 1e-4f) << "a head shot costs three times the damage";
  EXPECT_EQ(manager()->score, 1);
  EXPECT_EQ(eng::Settings::GetInt(game::Keys::kCoin), 1);
  // The arrow sits in the head.
  bool stuckInHead = false;
  for (GameObject* o : world.Objects())
    if (o->name == game::Names::kArrowHead && o->activeInHierarchy())
      for (auto* h : o->GetComponents<eng::HingeJoint2D>())
        if (h->isEnabled() && h->connectedBody() == head->GetComponent<eng::Rigidbody2D>()) stuckInHead = true;
  EXPECT_TRUE(stuckInHead);
}

// Before the first draw the bot shoots for show: high over the player's head, and
// even a shot aimed straight at the player (the lift taken away here) never
// wounds. A player who has not drawn yet cannot lose.
TEST_F(Duel, TheTitleScreenCannotBeLostTheBotsShotsBeforeTheFirstDrawNeverWound) {
  Load();
  Run(kFrame);
  auto* aim = bot()->gameObject()->GetComponent<game::BotAimBow>();
  ASSERT_NE(aim, nullptr);
  EXPECT_GT(aim->idleAimLift, 5.f) << "shots before the match sail over the head";
  aim->idleAimLift = 0;
  game::PlayerStats* p = player();
  const float hp = p->hp;
  std::set<const game::Arrow*> shots;
  for (int second = 0; second < 60; ++second) {
    Run(1);
    for (GameObject* o : world.Objects())
      if (auto* a = o->GetComponent<game::Arrow>(); a && a->launch && a->harmless) shots.insert(a);
  }
  EXPECT_GT(shots.size(), 5u) << "the bot went on shooting";
  EXPECT_EQ(p->hp, hp) << "a shot from before the match wounded the player";
  EXPECT_FALSE(p->deadBool);
  EXPECT_FALSE(manager()->isGameStart);
}

TEST_F(Duel, BotArrowKillsThePlayerAndTheDuelReloadsASecondLaterWithProgressKept) {
  eng::Settings::SetInt(game::Keys::kScoreBest, 4);
  eng::Settings::SetInt(game::Keys::kCoin, 12);
  Load();
  Run(kFrame);
  // A short pull into the ground starts the match; from then on the bot aims.
  Shoot(bow()->MinDrawAnchor->position().xy() + Vec2{-0.2f, 0.3f});
  ASSERT_TRUE(manager()->isGameStart);
  player()->hp = 0.1f;  // one bot arrow anywhere on the body is enough
  const int loads = world.sceneLoads();
  ASSERT_GE(RunUntil([&] { return player()->deadBool; }, 40), 0) << "no bot arrow ever struck";
  EXPECT_LE(player()->hp, 0.f) << "the player fell to an arrow, not off the stage";
  const float wait = RunUntil([&] { return world.sceneLoads() != loads; }, 3);
  EXPECT_NEAR(wait, 1.f, 2 * kFrame);
  Run(kFrame);
  EXPECT_EQ(manager()->scoreBest, 4);
  EXPECT_EQ(manager()->coin, 12);
  EXPECT_FALSE(player()->deadBool);
  EXPECT_EQ(bots().size(), 1u);
}

TEST_F(Duel, BackKeyPausesOnlyAfterTheFirstDraw) {
  Load();
  Run(0.2f);
  GameObject* panel = manager()->panelPause.get();
  ASSERT_NE(panel, nullptr);
  input().Key(eng::kKeyBack);
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 1.f);
  EXPECT_FALSE(panel->activeSelf());

  game::BotStats* b = bot();
  Shoot(AimAt(b->head->position().xy()));
  ASSERT_TRUE(manager()->isGameStart);
  input().Key(eng::kKeyBack);
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 0.f);
  EXPECT_TRUE(panel->activeSelf());
  input().Key(eng::kKeyBack);
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 1.f);
  EXPECT_FALSE(panel->activeSelf());
}

// An ad shown at a pause takes the back key as it takes taps: the key closes the
// ad and nothing else, so the pause panel is still there when the ad is gone.
TEST_F(Duel, BackKeyOverAnAdClosesTheAdAndTheGameStaysPaused) {
  eng::Settings::SetInt(game::Keys::kScoreBest, 5);  // ads are asked for from best score 5
  Load();
  Run(0.2f);
  Shoot(AimAt(bot()->head->position().xy()));
  Run(2.f);  // the ad asked for at the first draw has loaded
  GameObject* panel = manager()->panelPause.get();
  eng::HouseAdClient& ads = eng::HouseAds();
  input().Key(eng::kKeyBack);
  Run(kFrame);
  ASSERT_TRUE(ads.showing()) << "the pause shows the loaded ad";
  EXPECT_TRUE(panel->activeSelf());
  Run(0.5f);
  input().Key(eng::kKeyBack);
  Run(kFrame);
  EXPECT_FALSE(ads.showing());
  EXPECT_TRUE(panel->activeSelf()) << "the back key closed the ad only";
  EXPECT_EQ(world.time().timeScale, 0.f);
  Run(0.5f);
  EXPECT_EQ(world.time().timeScale, 0.f);
  input().Key(eng::kKeyBack);  // the next press is the game's again
  Run(kFrame);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(world.time().timeScale, 1.f);
}

// Like a phone sending the app to the background: losing focus pauses a started
// match, and losing it again while paused does not resume it.
TEST_F(Duel, LosingFocusPausesAStartedMatchOnly) {
  Load();
  Run(0.2f);
  GameObject* panel = manager()->panelPause.get();
  input().FocusLost();
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 1.f) << "before the first draw there is nothing to pause";
  EXPECT_FALSE(panel->activeSelf());

  Shoot(AimAt(bot()->head->position().xy()));
  ASSERT_TRUE(manager()->isGameStart);
  input().FocusLost();
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 0.f);
  EXPECT_TRUE(panel->activeSelf());
  input().FocusLost();
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 0.f) << "a second loss keeps it paused";
  EXPECT_TRUE(panel->activeSelf());
  input().Key(eng::kKeyBack);
  Run(kFrame);
  EXPECT_EQ(world.time().timeScale, 1.f);
}

TEST_F(Duel, KilledBotIsReplacedOneSecondAfterAFreeSpot) {
  Load();
  Run(0.5f);
  game::BotStats* first = bot();
  first->hp = 0;
  Run(kFrame);
  ASSERT_TRUE(first->deadBool);
  game::BotSpawn* spawn = spawner();
  // Follow the spot: every redraw restarts the wait; the bot comes a second after the last.
  Vec2 spot = spawn->botSpawnPos;
  float sinceSpot = 0;
  GameObject* successor = nullptr;
  for (int i = 0; i < 600 && !successor; ++i) {
    Run(kFrame);
    sinceSpot += kFrame;
    if (!(spawn->botSpawnPos == spot)) {
      spot = spawn->botSpawnPos;
      sinceSpot = 0;
    }
    for (game::BotStats* s : bots())
      if (s != first) successor = s->gameObject();
  }
  ASSERT_NE(successor, nullptr);
  EXPECT_NEAR(sinceSpot, 1.f, 2 * kFrame);
  EXPECT_NEAR(successor->position().x, spot.x, 1e-3f);
  EXPECT_NEAR(successor->position().y, spot.y, 1e-3f);
  EXPECT_GE(spot.x, 7.f);
  EXPECT_LE(spot.x, 12.f);
  EXPECT_EQ(manager()->numberEnemy, 0);  // the scene's own bot was never counted in: -1 at its death, +1 now
}

TEST_F(Duel, TornMainJointKillsItsBot) {
  Load();
  Run(0.5f);
  game::BotStats* b = bot();
  GameObject* hip = b->gameObject()->FindChild(game::Names::kLegLeft0);
  ASSERT_NE(eng::Ref<eng::HingeJoint2D>(hip->GetComponent<eng::HingeJoint2D>()).get(), nullptr);
  // A blow far beyond any break force at full health: the thigh comes off.
  hip->GetComponent<eng::Rigidbody2D>()->AddImpulse({-60, 30});
  ASSERT_GE(RunUntil([&] { return hip->GetComponent<eng::HingeJoint2D>() == nullptr; }, 1), 0);
  ASSERT_GE(RunUntil([&] { return b->deadBool; }, 0.5f), 0);
  EXPECT_LE(b->hp, 0.f);
  EXPECT_EQ(manager()->score, 1);
  EXPECT_TRUE(hip->FindChild("tearBlood")->activeSelf());
}

}  // namespace
}  // namespace scenetest
