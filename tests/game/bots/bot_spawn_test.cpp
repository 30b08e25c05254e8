/*
 * Checks how a new bot is placed, strengthened and handed over to the match, by driving the
 * spawner of the Duel fixture. Spawn draws a spot and shows the check box there, a report that the
 * spot is occupied draws another and restarts a one-second wait, and SpawnConfirm then clones the
 * bot template, hides the box and counts the enemy. The strength tests call SpawnConfirm
 * themselves to skip the wait, while the timing tests step frames and let the spawner confirm on
 * its own. Settings are switched to memory before a fixture is built, so values stored on disk
 * play no part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot_fixture.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/storage/settings.h"

using namespace bots_fixture;
using eng::GameObject;

namespace {

// Expected bot at one score. The values are linear in the score: per point, hp gains 0.6, the
// joints 28, the legs 8, fire rate and damage 0.2, while both steps lose 4 percent of their
// template value. Score 10 thus gives hp 10 + 6 = 16 and step0 2.5 - 1.0 = 1.5.
struct StrengthRow {
  int score;
  float hp, breakForce, legMass, fireRate, damage;
  float step0, step2;  // before the clamp
  bool helmet;
};

// Template: hp 10, joints 1000, legs 40, steps 2.5 / 2.0, fireRate 1, damage 1.
const StrengthRow kStrength[] = {
    {0, 10, 1000, 40, 1.0f, 1.0f, 2.5f, 2.0f, false},
    {1, 10.6f, 1028, 48, 1.2f, 1.2f, 2.4f, 1.92f, false},
    {2, 11.2f, 1056, 56, 1.4f, 1.4f, 2.3f, 1.84f, false},
    {3, 11.8f, 1084, 64, 1.6f, 1.6f, 2.2f, 1.76f, true},
    {10, 16, 1280, 120, 3.0f, 3.0f, 1.5f, 1.2f, true},
    {20, 22, 1560, 200, 5.0f, 5.0f, 0.5f, 0.4f, true},  // both steps fall to the random floor
};

// Relies on All listing objects in creation order, so that the last entry is the latest clone.
// Returns null when no bot has been spawned, which callers assert on before using the result.
GameObject* NewestBot(Duel& d) {
  auto bots = d.All("bot");
  return bots.empty() ? nullptr : bots.back();
}

// The template carries a Helmet too, so it is left out by pointer; otherwise an active template
// would be counted as a drop.
int ActiveHelmets(Duel& d) {
  int n = 0;
  for (GameObject* o : d.w.Objects())
    if (o != d.helmetTemplate && o->activeSelf() && o->GetComponent<game::Helmet>()) ++n;
  return n;
}

}  // namespace

// Each row gets its own Duel, so raises from one score cannot add to those of the next. No frame
// is stepped: the checks see the clone exactly as SpawnConfirm leaves it, before physics or limb
// scripts move or change anything.
TEST(BotSpawnStrength, RaisesFollowTheScoreTable) {
  eng::Settings::UseMemoryOnly();
  for (const auto& row : kStrength) {
    SCOPED_TRACE("score " + std::to_string(row.score));
    // A fixed seed per row makes the drawn spot, fire speed and step floor repeatable, so a
    // failing row fails again on the next run.
    eng::Random::Seed(100 + row.score);
    Duel d;
    d.manager->score = row.score;
    d.spawn->Spawn();
    // Copied before the confirmation, so the bot and its block are compared with the spot that was
    // requested.
    const eng::Vec2 spot = d.spawn->botSpawnPos;
    d.spawn->SpawnConfirm();

    GameObject* bot = NewestBot(d);
    ASSERT_NE(bot, nullptr);
    EXPECT_TRUE(bot->activeSelf());
    EXPECT_EQ(bot->tag, "bot");
    EXPECT_EQ(bot->position(), (Vec3{spot.x, spot.y, 0}));
    EXPECT_NEAR(Stats(bot)->hp, row.hp, 1e-4);
    for (const char* n : {"torso (0)", "handRight (0)", "torso (2)", "legLeft (0)", "legRight (0)"})
      EXPECT_NEAR(HingeOf(bot, n)->breakForce(), row.breakForce, 1e-3) << n;
    EXPECT_FLOAT_EQ(HingeOf(bot, "torso (1)")->breakForce(), 5000);  // not a strengthened joint
    for (const char* n : {"legLeft (1)", "legRight (1)"})
      EXPECT_NEAR(Part(bot, n)->GetComponent<eng::Rigidbody2D>()->mass(), row.legMass, 1e-3) << n;

    GameObject* bowObj = bot->FindChild("fistLeft")->FindChild("Bow (0)");
    auto* bow = bowObj->GetComponent<game::BotBowScript>();
    // Both steps go through the same clamp. At score 10 they are 1.5 and 1.2 and must match
    // exactly; at score 20 they are 0.5 and 0.4, below 0.8, so only the range of the random floor
    // can be checked.
    for (auto [got, raised] : {std::pair{bow->timeToStep0, row.step0}, std::pair{bow->timeToStep2, row.step2}}) {
      if (raised >= 0.8f) {
        EXPECT_NEAR(got, raised, 1e-4);
      } else {  // held at a floor drawn from [0.5, 0.8]
        EXPECT_GE(got, 0.5f);
        EXPECT_LE(got, 0.8f);
        // The floor may only lengthen a step, so the result cannot be shorter than the raised
        // value.
        EXPECT_GE(got, raised);
      }
    }
    EXPECT_NEAR(bow->fireRate, row.fireRate, 1e-4);
    EXPECT_NEAR(bowObj->FindChild("Arrow (0)")->GetComponent<game::Arrow>()->damage, row.damage, 1e-4);
    EXPECT_GE(bow->FireSpeed, 15);
    EXPECT_LE(bow->FireSpeed, 20);

    // The template keeps its own values.
    EXPECT_FLOAT_EQ(Stats(d.botTemplate)->hp, 10);
    EXPECT_FLOAT_EQ(HingeOf(d.botTemplate, "torso (0)")->breakForce(), 1000);

    // Block 8 below, at depth 22 plus the frame time, linked to the new bot.
    auto blocks = d.All("blockTemplate(Clone)");
    // Asserted rather than expected because the lines below index the first block.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NEAR(blocks[0]->position().x, spot.x, 1e-5);
    EXPECT_NEAR(blocks[0]->position().y, spot.y - 8, 1e-5);
    EXPECT_NEAR(blocks[0]->position().z, 22 + d.w.time().deltaTime, 1e-5);
    EXPECT_TRUE(blocks[0]->activeSelf());
    EXPECT_EQ(blocks[0]->GetComponent<game::BlockBot>()->BotStats.get(), Stats(bot));

    EXPECT_EQ(ActiveHelmets(d), row.helmet ? 1 : 0);
    if (row.helmet) {
      for (GameObject* o : d.w.Objects())
        if (o != d.helmetTemplate && o->GetComponent<game::Helmet>()) {
          // Dropped just over the new bot's head, wherever that is, and knowing it.
          GameObject* head = Stats(bot)->head.get();
          ASSERT_NE(head, nullptr);
          EXPECT_NEAR(o->position().x, head->position().x, 1e-5);
          EXPECT_NEAR(o->position().y, head->position().y + game::BotSpawn::kHelmetOverHead, 1e-5);
          EXPECT_NEAR(o->position().z, -0.1f, 1e-5);
          EXPECT_EQ(o->GetComponent<game::Helmet>()->headTf.get(), head);
        }
    }
    EXPECT_FALSE(d.checkBox->activeSelf());
    EXPECT_EQ(d.manager->numberEnemy, 1);
  }
}

// One value lies far above the limit and one just above it; both must come out as exactly 99,
// which shows a cut and not a rescaling.
TEST(BotSpawnStrength, StepTimeAbove99IsCut) {
  eng::Settings::UseMemoryOnly();
  BotValues v;
  v.timeToStep0 = 150;
  v.timeToStep2 = 99.5f;
  Duel d(v);
  d.spawn->Spawn();
  d.spawn->SpawnConfirm();
  auto* bow = NewestBot(d)->FindChild("fistLeft")->FindChild("Bow (0)")->GetComponent<game::BotBowScript>();
  EXPECT_FLOAT_EQ(bow->timeToStep0, 99);
  EXPECT_FLOAT_EQ(bow->timeToStep2, 99);
}

// The limb scripts recompute their forces from the start values they recorded, so the raises must
// be in place before the clone records them. At score 5 that means hp 10 + 3 = 13, joints 1000 +
// 140 = 1140 and leg mass 40 + 40 = 80; a late raise would leave 10, 1000 and 40 as the base.
TEST(BotSpawnStrength, CloneCapturesRaisedValuesWhenActivated) {
  eng::Settings::UseMemoryOnly();
  BotValues v;
  v.withBow = false;
  Duel d(v);
  d.manager->score = 5;
  d.spawn->Spawn();
  d.spawn->SpawnConfirm();
  d.Frames(1);
  GameObject* bot = NewestBot(d);
  ASSERT_NE(bot, nullptr);
  EXPECT_NEAR(Stats(bot)->hpStart, 13, 1e-4);
  EXPECT_NEAR(Part(bot, "torso (0)")->GetComponent<game::Torso0>()->startBreakForce, 1140, 1e-3);
  EXPECT_NEAR(Part(bot, "legLeft (0)")->GetComponent<game::LegLeft0>()->startBreakForce, 1140, 1e-3);
  EXPECT_NEAR(Part(bot, "legLeft (1)")->GetComponent<game::LegLeft1>()->massStart, 80, 1e-3);
  EXPECT_NEAR(Part(bot, "legRight (1)")->GetComponent<game::LegRight1>()->massStart, 80, 1e-3);
  // The clone found the spawner and the manager on "total".
  EXPECT_EQ(Stats(bot)->Manager.get(), d.manager);
  EXPECT_EQ(Stats(bot)->BotSpawn.get(), d.spawn);
}

// Repeated requests without a frame between them only redraw the spot, so no bot arrives and the
// check box stays active to the end.
TEST(BotSpawn, SpotsStayInTheirRanges) {
  eng::Settings::UseMemoryOnly();
  Duel d;
  // Start values outside the spawn region, so the first draw replaces all four.
  float minX = 99, maxX = -99, minY = 99, maxY = -99;
  for (int i = 0; i < 400; ++i) {
    d.spawn->Spawn();
    const eng::Vec2 p = d.spawn->botSpawnPos;
    EXPECT_EQ(d.checkBox->position(), (Vec3{p.x, p.y, 0}));
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_GE(minX, 7);
  EXPECT_LE(maxX, 12);
  EXPECT_GE(minY, -4);
  EXPECT_LE(maxY, 7);
  // With 400 even draws, missing a strip that is a tenth of the range has odds of 0.9 to the power
  // of 400, so these bounds do not make the test flaky.
  EXPECT_LT(minX, 7.5f);  // the whole range is used
  EXPECT_GT(maxX, 11.5f);
  EXPECT_LT(minY, -3);
  EXPECT_GT(maxY, 6);
  EXPECT_TRUE(d.checkBox->activeSelf());
}

// The redraw comes 0.9 s after the request. At 1.8 s the first wait would long be over, yet no bot
// may exist, since only 0.9 s have passed since the redraw; at 2.0 s it must be there. A redraw
// that failed to cancel the old wait would show up as an early bot.
TEST(BotSpawn, BotArrivesOneSecondAfterTheLastRedraw) {
  eng::Settings::UseMemoryOnly();
  BotValues v;
  v.withBow = false;
  Duel d(v);
  d.spawn->Spawn();
  d.Seconds(0.9f);
  const eng::Vec2 first = d.spawn->botSpawnPos;
  d.spawn->CheckSpace();  // the spot was reported occupied: new spot, new wait
  EXPECT_NE(d.spawn->botSpawnPos, first);
  EXPECT_EQ(d.Count("bot"), 0);
  d.Seconds(0.9f);
  EXPECT_EQ(d.Count("bot"), 0);
  EXPECT_TRUE(d.checkBox->activeSelf());
  d.Seconds(0.2f);
  ASSERT_EQ(d.Count("bot"), 1);
  EXPECT_EQ(d.All("bot")[0]->position().xy(), d.spawn->botSpawnPos);
  EXPECT_FALSE(d.checkBox->activeSelf());
  EXPECT_EQ(d.manager->numberEnemy, 1);
  d.Seconds(2);
  EXPECT_EQ(d.Count("bot"), 1);  // one confirmation per request
}

TEST(BotSpawn, OccupiedCheckBoxHoldsTheSpawnUntilFree) {
  eng::Settings::UseMemoryOnly();
  BotValues v;
  v.withBow = false;
  Duel d(v);
  // A floating crate over the whole spawn region keeps every spot occupied.
  GameObject* crate = d.w.CreateObject("crate");
  crate->SetPosition({9.5f, 1.5f, 0});
  FloatingBody(crate, 1);
  // Centred on (9.5, 1.5), this covers x 3.5 to 15.5 and y -8.5 to 11.5, a wide margin around
  // spots drawn from x 7 to 12 and y -4 to 7.
  crate->AddComponent<eng::BoxCollider2D>()->SetSize({12, 20});
  d.spawn->Spawn();

  std::vector<eng::Vec2> spots{d.spawn->botSpawnPos};
  for (int i = 0; i < 150; ++i) {  // 2.5 s
    d.Frames(1);
    // Only changes are recorded, so the list holds the first spot plus one entry for each redraw
    // seen between frames.
    if (d.spawn->botSpawnPos != spots.back()) spots.push_back(d.spawn->botSpawnPos);
  }
  EXPECT_EQ(d.Count("bot"), 0);
  EXPECT_GT(spots.size(), 20u);  // redrawn while anything stays inside

  d.w.Destroy(crate);
  int framesToBot = 0;
  size_t redrawsAfter = spots.size();
  // The limit of 300 frames ends the loop if the bot never comes; the assertion after it then
  // reports the failure.
  while (d.Count("bot") == 0 && framesToBot < 300) {
    d.Frames(1);
    ++framesToBot;
    if (d.spawn->botSpawnPos != spots.back()) spots.push_back(d.spawn->botSpawnPos);
  }
  ASSERT_EQ(d.Count("bot"), 1);
  EXPECT_LE(spots.size(), redrawsAfter + 1);  // at most the report of the crate's last step
  EXPECT_GE(framesToBot, 58);                 // a whole second of scaled time after the last redraw
  EXPECT_LE(framesToBot, 63);
  EXPECT_EQ(d.All("bot")[0]->position().xy(), spots.back());
}

// Zero and a negative even number are included because a parity test must treat both as even; 7 is
// the odd case that stays silent.
TEST(BotSpawn, EvenChisloIsLoggedAtStart) {
  for (auto [chislo, logged] : {std::pair{0, true}, std::pair{4, true}, std::pair{7, false}, std::pair{-2, true}}) {
    eng::Settings::UseMemoryOnly();
    std::vector<std::string> lines;
    auto old = eng::SetLogSink([&](const std::string& l) { lines.push_back(l); }, true);
    {
      Duel d;
      // Set before the first frame, since the value is read when the spawner starts.
      d.spawn->chislo = chislo;
      d.Frames(1);
    }
    // The sink captures the local list by reference, so the old one must be back before the list
    // goes out of scope. The inner block ends first, so whatever the fixture logs while being
    // destroyed is still caught.
    eng::SetLogSink(old);
    const bool found = std::find(lines.begin(), lines.end(), std::to_string(chislo)) != lines.end();
    EXPECT_EQ(found, logged) << chislo;
  }
}
