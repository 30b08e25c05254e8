/*
 * Checks the player's vitals over a whole duel: upgrades added when the scene is created, stamina
 * and its label, the death test, and the restart that follows. Stored points are written before
 * the scene is built, because they are applied to the placed values at creation. The tests then
 * change the public fields directly, step frames and read the result. Death goes through the
 * manager, which reloads "MainScreen" from the registered builder, and after that the pointers
 * have to be looked up again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/local_games.h"
#include "engine/storage/settings.h"
#include "game/services/service_ids.h"
#include "player_fixture.h"

using namespace player_fixture;
using eng::GameObject;

namespace {

// The duel scene registered as "MainScreen" (the restart loads it by name).
struct DuelScene {
  eng::World w;
  PlayerValues values;
  Refs r;
  explicit DuelScene(PlayerValues v = {}) : values(v) {
    // The builder keeps a pointer to this object and runs again at every restart, so the struct
    // has to stay where it is while its world runs. Each reload uses the same values.
    w.RegisterScene("MainScreen", [this](eng::World& world) { BuildDuel(world, values); });
    w.LoadSceneNow("MainScreen");
    r = Lookup(w);
  }
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) w.Frame(dt);
  }
  // Adding 0.5 rounds to the nearest whole frame, so a quotient just under a whole number loses no
  // frame: 0.6 s gives 36 frames.
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
  void Reload() { r = Lookup(w); }
  // Sets the world position, since the death test compares the head's height in the world and not
  // its offset from the figure.
  void PutHead(float y) { r.player->FindChild("head")->SetPosition(Vec3{-8, y, 0}); }
};

struct LogCapture {
  std::vector<std::string> lines;
  eng::LogSink old;
  LogCapture() {
    // The sink points into this object, so the destructor puts the old one back. Declared before
    // the scene, the capture outlives the world and can still take lines logged while that is torn
    // down.
    old = eng::SetLogSink([this](const std::string& l) { lines.push_back(l); }, true);
  }
  ~LogCapture() { eng::SetLogSink(old); }
  int Count(const std::string& l) const { return static_cast<int>(std::count(lines.begin(), lines.end(), l)); }
};

}  // namespace

TEST(PlayerVitals, UpgradesAreAppliedAtCreation) {
  eng::Settings::UseMemoryOnly();
  eng::Settings::SetInt("playerArrowSet", 2);
  eng::Settings::SetInt("hpPoint", 3);
  eng::Settings::SetInt("staminaPoint", 2);
  eng::Settings::SetInt("staminaRePoint", 4);
  eng::Settings::SetInt("damagePoint", 6);
  eng::Settings::SetInt("massPoint", 5);
  DuelScene s;
  auto* st = s.r.stats;
  // Each point adds a fixed amount: 1 hp, 1 stamina, 0.05 refresh, 0.05 damage and 0.1 leg mass.
  // Four refresh points give 0.5 + 0.2 = 0.7, and five mass points 40 + 0.5 = 40.5.
  EXPECT_FLOAT_EQ(st->hp, 13);
  EXPECT_FLOAT_EQ(st->stamina, 7);
  EXPECT_FLOAT_EQ(st->staminaMax, 7);
  EXPECT_NEAR(st->staminaRe, 0.7f, 1e-6);
  EXPECT_EQ(st->arrow.get(), s.r.arrows[2]);
  EXPECT_NEAR(s.r.arrows[2]->GetComponent<game::Arrow>()->damage, 0.8f + 0.3f, 1e-6);
  for (int k : {0, 1, 3})  // only the chosen kind is raised
    EXPECT_FLOAT_EQ(s.r.arrows[k]->GetComponent<game::Arrow>()->damage, s.values.arrowDamage[k]) << k;
  for (const char* leg : {"legLeft (1)", "legRight (1)"})
    EXPECT_NEAR(s.r.player->FindChild(leg)->GetComponent<eng::Rigidbody2D>()->mass(), 40.5f, 1e-4) << leg;
  EXPECT_FLOAT_EQ(s.r.player->FindChild("legLeft (0)")->GetComponent<eng::Rigidbody2D>()->mass(), 1);
  s.Frames(1);
  // Read after the first frame; it must hold the upgraded 13 and not the placed 10.
  EXPECT_FLOAT_EQ(st->hpStart, 13);
}

TEST(PlayerVitals, FreshInstallKeepsSceneValues) {
  // With nothing stored, all points count as 0 and the arrow kind is 0.
  eng::Settings::UseMemoryOnly();
  DuelScene s;
  s.Frames(1);
  auto* st = s.r.stats;
  EXPECT_FLOAT_EQ(st->hp, 10);
  EXPECT_FLOAT_EQ(st->hpStart, 10);
  EXPECT_FLOAT_EQ(st->staminaMax, 5);
  EXPECT_FLOAT_EQ(st->staminaRe, 0.5f);
  EXPECT_EQ(st->arrow.get(), s.r.arrows[0]);
  EXPECT_FLOAT_EQ(s.r.arrows[0]->GetComponent<game::Arrow>()->damage, 1);
  EXPECT_FLOAT_EQ(s.r.player->FindChild("legLeft (1)")->GetComponent<eng::Rigidbody2D>()->mass(), 40);
}

TEST(PlayerVitals, StaminaRefreshesUpToTheMaximumAndStops) {
  eng::Settings::UseMemoryOnly();
  DuelScene s;
  s.r.stats->stamina = 4;  // max 5, 0.5 per second
  s.Seconds(1);
  EXPECT_NEAR(s.r.stats->stamina, 4.5f, 1e-3);
  // Three more seconds would add 1.5 and reach 6, so the value must be held at 5.
  s.Seconds(3);
  EXPECT_FLOAT_EQ(s.r.stats->stamina, 5);
  s.r.stats->stamina = -1;  // never below 0
  // The refresh is turned off so that the result shows the lower limit alone.
  s.r.stats->staminaRe = 0;
  s.Frames(1);
  EXPECT_FLOAT_EQ(s.r.stats->stamina, 0);
}

TEST(PlayerVitals, PausedStaminaStandsStill) {
  eng::Settings::UseMemoryOnly();
  DuelScene s;
  s.r.stats->stamina = 2;
  s.w.time().timeScale = 0;
  s.Seconds(1);
  // A running second would have brought it to 2.5.
  EXPECT_FLOAT_EQ(s.r.stats->stamina, 2);
}

TEST(PlayerVitals, StaminaLabelRoundsToWholeArrows) {
  eng::Settings::UseMemoryOnly();
  DuelScene s;
  s.r.stats->staminaRe = 0;
  // The maximum is raised because stamina above it is cut, and 1234.6 would otherwise show as 5.
  s.r.stats->staminaMax = 5000;
  for (auto [stamina, text] : {std::pair{2.5f, "3 arrows"}, std::pair{0.4f, "0 arrows"}, std::pair{5.f, "5 arrows"},
                               std::pair{1234.6f, "1,235 arrows"}}) {
    s.r.stats->stamina = stamina;
    s.Frames(1);
    EXPECT_EQ(s.r.label->text, text) << stamina;
  }
}

// The label is written from a kept text: it must still follow every change of the
// number and put back a text something else wrote over it.
TEST(PlayerVitals, StaminaLabelFollowsTheNumberAndItsLabel) {
  eng::Settings::UseMemoryOnly();
  DuelScene s;
  s.r.stats->staminaRe = 0;
  s.r.stats->staminaMax = 5000;
  struct Step {
    float stamina;
    const char* overwrite;  // written into the label before the frame, or null
    const char* text;
  };
  // NaN is not equal even to itself, so a check for a changed number must cope with it, both while
  // it stays and when a normal number follows.
  const float nan = std::nanf("");
  for (const Step& step :
       {Step{2.5f, nullptr, "3 arrows"}, Step{2.6f, nullptr, "3 arrows"}, Step{2.6f, "someone else's", "3 arrows"},
        Step{3.5f, nullptr, "4 arrows"}, Step{-0.4f, nullptr, "0 arrows"}, Step{0.4f, "", "0 arrows"},
        Step{nan, nullptr, "NaN arrows"}, Step{nan, "x", "NaN arrows"}, Step{1, nullptr, "1 arrows"}}) {
    // Steps two and three keep the number at 2.6 and change just the label, so comparing numbers
    // alone would miss the overwritten text.
    s.r.stats->stamina = step.stamina;
    if (step.overwrite) s.r.label->text = step.overwrite;
    s.Frames(1);
    EXPECT_EQ(s.r.label->text, step.text) << step.stamina << " " << (step.overwrite ? step.overwrite : "-");
  }
}

TEST(PlayerVitals, DeathTestTable) {
  struct Row {
    float hp, headY;
    bool dies;
  };
  // The two limits differ: hp of exactly 0 is death, while a head at exactly -10 still lives and
  // only a lower one dies.
  for (const Row& row :
       {Row{0, 0, true}, Row{-1, 0, true}, Row{0.01f, 0, false}, Row{5, -10, false}, Row{5, -10.01f, true}}) {
    eng::Settings::UseMemoryOnly();
    SCOPED_TRACE("hp " + std::to_string(row.hp) + " head " + std::to_string(row.headY));
    DuelScene s;
    s.Frames(1);
    s.r.stats->hp = row.hp;
    s.PutHead(row.headY);
    s.Frames(1);
    EXPECT_EQ(s.r.stats->deadBool, row.dies);
    // Death shows in three places that must agree: the flag, the manager's pending "Restart" and
    // the draw zone, which is switched off.
    EXPECT_EQ(s.r.manager->IsInvoking("Restart"), row.dies);
    EXPECT_EQ(s.r.zone->activeSelf(), !row.dies);
  }
}

TEST(PlayerVitals, DeathMakesTheFigureLimpAndStopsShooting) {
  eng::Settings::UseMemoryOnly();
  DuelScene s;
  s.Frames(1);
  // Drawing starts while the figure lives, so death has to end the draw and let the arrow go, not
  // leave it on the string.
  s.r.bow->BeginBowDraw();  // an arrow on the string at the moment of death
  ASSERT_TRUE(s.r.bow->drawingBow);
  GameObject* drawn = s.r.bow->currentArrow.get();
  ASSERT_NE(drawn, nullptr);
  s.r.stats->hp = 0;
  s.Frames(1);
  ASSERT_TRUE(s.r.stats->deadBool);
  EXPECT_FALSE(s.r.bow->drawingBow);
  EXPECT_TRUE(drawn->GetComponent<game::Arrow>()->launch);  // loosed as a normal shot
  EXPECT_EQ(s.r.player->FindChild("handLeft (0)")->GetComponent<game::HandLeft0>(), nullptr);
  // These seven joints lose their limits; the five in the next list keep them, so both lists are
  // checked.
  for (const char* n :
       {"handLeft (1)", "handRight (1)", "torso (0)", "legLeft (0)", "legLeft (1)", "legRight (0)", "legRight (1)"})
    EXPECT_FALSE(HingeOf(s.r.player, n)->useLimits()) << n;
  for (const char* n : {"handLeft (0)", "handRight (0)", "torso (1)", "torso (2)", "torso (3)"})
    EXPECT_TRUE(HingeOf(s.r.player, n)->useLimits()) << n;
  // The head leaves layer 8 for layer 0, while the torso stays on its own.
  EXPECT_EQ(s.r.player->FindChild("head")->layer(), 0);
  EXPECT_EQ(s.r.player->FindChild("torso (0)")->layer(), 8);
  EXPECT_FALSE(s.r.zone->activeSelf());
}

TEST(PlayerVitals, GameOverRunsOnceThenTheDuelReloadsAfterOneSecond) {
  eng::Settings::UseMemoryOnly();
  eng::Settings::SetInt("scoreBest", 7);
  LogCapture log;
  DuelScene s;
  s.Frames(2);
  eng::LocalGames().Drain();
  s.Frames(2);  // sign-in settled
  auto* ads = s.w.Find("adMob")->GetComponent<game::AdMob>();
  ads->i = 1;  // a match was counted: GameEnd writes "Show ads"
  // A record in this match: the post carries it.
  for (int k = 0; k < 9; ++k) s.r.manager->ScorePlus();
  ASSERT_EQ(eng::Settings::GetInt("scoreBest"), 9);
  const int loads = s.w.sceneLoads();

  s.r.stats->hp = 0;
  s.Frames(1);
  EXPECT_TRUE(s.r.stats->deadBool);
  EXPECT_EQ(log.Count("Show ads"), 1);
  // Both causes of death hold for ten more frames, yet the count must stay at 1: the end of the
  // game runs on the first of them alone.
  s.r.stats->hp = -3;  // still dying: nothing runs again
  s.PutHead(-50);
  s.Frames(10);
  EXPECT_EQ(log.Count("Show ads"), 1);

  // The posted score waits in the local service until it is drained, so the table is read after
  // that.
  eng::LocalGames().Drain();
  s.Frames(1);
  const auto top = eng::LocalGames().table().Top(game::GPGSIds::leaderboard_tallowmoor(), 1);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].score, 9);

  // After death the stamina keeps counting up.
  s.r.stats->stamina = 1;
  // Six frames at 0.5 per second add 0.05.
  s.Frames(6);
  EXPECT_GT(s.r.stats->stamina, 1);

  // 17 frames since the death so far; the reload comes 1 s after it.
  EXPECT_EQ(s.w.sceneLoads(), loads);
  // Adds 36 frames, 53 in all and still short of the 60 that make one second; the next 12 bring it
  // to 65 and past the reload.
  s.Seconds(0.6f);
  EXPECT_EQ(s.w.sceneLoads(), loads);
  s.Seconds(0.2f);
  EXPECT_EQ(s.w.sceneLoads(), loads + 1);
  // The old pointers belong to the scene that was replaced, so they are fetched anew before the
  // checks.
  s.Reload();
  EXPECT_FALSE(s.r.stats->deadBool);
  EXPECT_EQ(s.r.manager->scoreBest, 9);
}

TEST(PlayerVitals, DamageBonusNeverAccumulatesAcrossLoads) {
  eng::Settings::UseMemoryOnly();
  eng::Settings::SetInt("playerArrowSet", 1);
  eng::Settings::SetInt("damagePoint", 4);
  DuelScene s;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    // Each load builds the templates again at 1.5 and adds 4 * 0.05 once, giving 1.7. A bonus
    // carried over would show 1.9 on the second load.
    EXPECT_NEAR(s.r.stats->arrow->GetComponent<game::Arrow>()->damage, 1.5f + 0.2f, 1e-6);
    s.r.stats->hp = 0;
    // Long enough for the death and the one second wait before the reload.
    s.Seconds(1.2f);
    s.Reload();
  }
  EXPECT_GE(s.w.sceneLoads(), 3);
}

TEST(PlayerVitals, ArrowKindOutsideTheListDoesNotCrash) {
  struct Row {
    int stored, templates, expected;
  };
  // Stored kind, number of templates, expected index: 7 of 4 gives 3, -2 gives 0, 3 of 2 gives 1,
  // and with no templates -1 stands for null.
  for (const Row& row : {Row{7, 4, 3}, Row{-2, 4, 0}, Row{3, 2, 1}, Row{2, 0, -1}}) {
    eng::Settings::UseMemoryOnly();
    eng::Settings::SetInt("playerArrowSet", row.stored);
    // Damage points are stored so that the bonus step also runs when there is no arrow to raise.
    eng::Settings::SetInt("damagePoint", 2);
    PlayerValues v;
    v.arrowTemplates = row.templates;
    DuelScene s(v);
    s.Frames(1);
    if (row.expected < 0) {
      EXPECT_EQ(s.r.stats->arrow.get(), nullptr);
      EXPECT_EQ(s.r.bow->Arrow.get(), nullptr);
    } else {
      EXPECT_EQ(s.r.stats->arrow.get(), s.r.arrows[row.expected]) << row.stored;
      EXPECT_EQ(s.r.bow->Arrow.get(), s.r.arrows[row.expected]) << row.stored;
    }
  }
}
