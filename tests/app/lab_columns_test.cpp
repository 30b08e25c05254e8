// matches.csv is an interface (scripts, notebooks, merges of older shards read
// it): its header and how each cell is written stay as they are, whatever the
// code that builds them.
#include <gtest/gtest.h>

#include "app/lab.h"

namespace {

TEST(LabColumns, TheHeaderAndEveryCellAreWrittenAsTheFormatSays) {
  EXPECT_STREQ(app::lab::kCsvHeader,
               "id,player,match,seed,arrow_kind,score,kills,coins_earned,coins_after,score_best_after,seconds,"
               "frames,player_arrows,bot_arrows,bots_spawned,cause,bot_hp,bots_alive,lvl_hp,lvl_stamina,"
               "lvl_stamina_re,lvl_damage,lvl_mass,lvl_helmet,journey_seconds");
  app::lab::Row r;
  r.id = 21, r.player = 2, r.match = 1, r.seed = 18446744073709551615ull, r.arrow_kind = 3, r.score = 9;
  r.kills = 8, r.coins_earned = -4, r.coins_after = 120, r.score_best_after = 40, r.seconds = 61.23456;
  r.frames = 3674, r.player_arrows = 30, r.bot_arrows = 17, r.bots_spawned = 9, r.cause = "fell";
  r.bot_hp = 4.8, r.bots_alive = 2, r.journey_seconds = 100.5;
  for (int i = 0; i < 6; ++i) r.lvl[i] = 10 + i;
  const std::string line = app::lab::ToCsv(r);
  EXPECT_EQ(line,
            "21,2,1,18446744073709551615,3,9,8,-4,120,40,61.2346,3674,30,17,9,fell,4.800,2,10,11,12,13,14,15,"
            "100.5000");
  app::lab::Row back;
  ASSERT_TRUE(app::lab::FromCsv(line, &back));
  EXPECT_EQ(app::lab::ToCsv(back), line);
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.coins_earned, -4) << "coins spent in the shop make a negative cell, and it is read back";
  EXPECT_EQ(back.lvl[5], 15);
  EXPECT_EQ(back.cause, "fell");
  // The row's place in the batch is never negative.
  for (const char* bad : {"-1,2,1,", "21,-2,1,", "21,2,-1,"}) {
    const std::string damaged = bad + line.substr(line.find(',', line.find(',', line.find(',') + 1) + 1) + 1);
    EXPECT_FALSE(app::lab::FromCsv(damaged, &back)) << damaged;
  }
}

}  // namespace
