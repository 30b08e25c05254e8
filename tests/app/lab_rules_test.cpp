// The lab's rules as its output files show them: a merge takes the shards of
// one batch only, each once; every match of a batch has its own seed; and each
// progression strategy spends its coins the way its name says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "app/lab.h"
#include "engine/core/world.h"
#include "engine/storage/settings.h"
#include "game/match/names.h"
#include "game/shop/shop.h"
#include "lab_rows.h"
#include "launch.h"
#include "scenes/scenes.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadFile;

std::vector<app::lab::Row> Rows(const std::string& csv) { return testsupport::LabRows(csv); }

constexpr const char* kShort = "--matches 5 --max-minutes 1 --no-report --jobs 2";

TEST(LabMerge, ShardsOfAnotherBatchSeedOrGivenTwiceAreRefused) {
  NEED_PROGRAM("tallowmoor-lab");
  testsupport::ScratchDir dir;
  const std::string lab = launch::Program("tallowmoor-lab");
  // Two halves of seed 11 and the second half of seed 12: the same shard
  // count and matches, so only the batch seed tells them apart.
  const struct {
    const char *seed, *shard, *out;
  } runs[] = {{"11", "0/2", "a0"}, {"11", "1/2", "a1"}, {"12", "1/2", "b1"}};
  for (const auto& run : runs) {
    launch::Result r = launch::Run(
        lab, std::string(kShort) + " --seed " + run.seed + " --shard " + run.shard + " --out " + (dir / run.out));
    ASSERT_EQ(r.status, 0) << run.out << ": " << r.err;
  }
  launch::Result whole = launch::Run(lab, "--merge " + (dir / "a0") + " " + (dir / "a1") + " --out " + (dir / "m"));
  ASSERT_EQ(whole.status, 0) << "the two halves of one batch merge: " << whole.err;
  EXPECT_EQ(Rows(ReadFile(dir / "m/matches.csv")).size(), 5u);

  // A copy of a shard in another folder is the same shard given twice too.
  std::filesystem::copy(dir / "a0", dir / "a0copy", std::filesystem::copy_options::recursive);
  struct Case {
    const char* what;
    std::vector<std::string> dirs;
    const char* says;
    const char* names;  // the folder the message is about
  } cases[] = {
      {"another batch seed", {"a0", "b1"}, "another batch", "b1"},
      {"another batch seed first", {"b1", "a0"}, "another batch", "a0"},
      {"one folder twice", {"a0", "a0", "a1"}, "given twice", "a0"},
      {"a copy of a shard", {"a0", "a1", "a0copy"}, "given twice", "a0copy"},
  };
  for (const Case& c : cases) {
    std::string args = "--merge";
    for (const std::string& d : c.dirs) args += " " + (dir / d);
    const std::string out = dir / (std::string("out-") + c.names);
    launch::Result r = launch::Run(lab, args + " --out " + out + " --no-report");
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(launch::Lines(r.err), 1) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(dir / c.names), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/matches.csv")) << c.what << ": nothing merged";
  }
}

// Seeds of many players and matches, and of several batches: no two alike,
// and none that only swaps player and match.
TEST(LabSeeds, EveryPlayerAndMatchHasItsOwnSeed) {
  for (uint64_t batch : {1ull, 11ull, 0x8000000000000000ull}) {
    std::set<uint64_t> seen;
    for (int player = 0; player < 40; ++player)
      for (int match = 0; match < 40; ++match)
        EXPECT_TRUE(seen.insert(app::lab::MatchSeed(batch, player, match)).second)
            << "batch " << batch << " player " << player << " match " << match;
    EXPECT_NE(app::lab::MatchSeed(batch, 0, 1), app::lab::MatchSeed(batch, 1, 0));
  }
  EXPECT_NE(app::lab::MatchSeed(1, 0, 0), app::lab::MatchSeed(2, 0, 0)) << "the batch seed counts";
}

// What a strategy bought is read from the first row of a one-match journey:
// the levels it played with, and the coins it had left (the coins after the
// match less the coins the match earned).
struct Bought {
  int lvl[6] = {};
  int coinsLeft = 0;
};

Bought Visit(const std::string& strategy, int coins, const std::string& dir) {
  launch::Result r = launch::Run(launch::Program("tallowmoor-lab"),
                                 "--progression " + strategy + " --players 2 --matches 1 --seed 7 --max-minutes 1 " +
                                     "--jobs 2 --no-report --set coin=" + std::to_string(coins) + " --out " + dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = Rows(ReadFile(dir + "/matches.csv"));
  Bought b;
  EXPECT_EQ(rows.size(), 2u);
  if (rows.size() != 2) return b;
  EXPECT_NE(rows[0].seed, rows[1].seed) << "two journeys, two seeds";
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[0].lvl[i], rows[1].lvl[i]) << "the shop's choice does not depend on the match seed";
    b.lvl[i] = rows[0].lvl[i];
  }
  b.coinsLeft = rows[0].coins_after - rows[0].coins_earned;
  return b;
}

// The lines in the lab's order (hp, stamina, stamina refresh, damage, mass,
// helmet): base prices as the shop screen sets them, and top levels.
struct Prices {
  int base[6] = {};
};

Prices ShopPrices() {
  Prices p;
  eng::Settings::UseMemoryOnly();
  {
    eng::World w;
    scenes::RegisterScenes(w);
    w.LoadSceneNow(game::Scenes::kSettingScreen);
    w.Frame(1.f / 60);
    for (eng::GameObject* o : w.Objects())
      if (game::Shop* s = o->GetComponent<game::Shop>()) {
        const int base[6] = {s->hpPointPrice,     s->staminaPointPrice, s->staminaRePointPrice,
                             s->damagePointPrice, s->massPointPrice,    s->helmetPointPrice};
        std::copy(std::begin(base), std::end(base), p.base);
      }
  }
  eng::Settings::Close();
  return p;
}

constexpr int kTop[6] = {game::Shop::kHpTop,     game::Shop::kStaminaTop, game::Shop::kStaminaReTop,
                         game::Shop::kDamageTop, game::Shop::kMassTop,    game::Shop::kHelmetTop};

int Spent(const Prices& p, const Bought& b) {
  int sum = 0;
  for (int i = 0; i < 6; ++i)
    for (int l = 0; l < b.lvl[i]; ++l) sum += game::Shop::NextPrice(p.base[i], l);
  return sum;
}

// The price of a line's next level, or a huge one for a line at its top.
int Next(const Prices& p, const Bought& b, int line) {
  return b.lvl[line] >= kTop[line] ? 1 << 30 : game::Shop::NextPrice(p.base[line], b.lvl[line]);
}

TEST(LabStrategies, EachSpendsItsCoinsAsItsNameSays) {
  NEED_PROGRAM("tallowmoor-lab");
  testsupport::ScratchDir dir;
  const Prices p = ShopPrices();
  for (int i = 0; i < 6; ++i) ASSERT_GT(p.base[i], 0) << "the shop screen prices line " << i;
  for (int coins : {60, 200}) {
    SCOPED_TRACE("coins " + std::to_string(coins));
    const std::string at = dir / std::to_string(coins);
    const Bought hp = Visit("hp", coins, at + "hp"), cheapest = Visit("cheapest", coins, at + "cheapest"),
                 balanced = Visit("balanced", coins, at + "balanced");
    for (const auto& [name, b] :
         {std::pair<const char*, const Bought&>{"hp", hp}, {"cheapest", cheapest}, {"balanced", balanced}}) {
      EXPECT_EQ(b.coinsLeft, coins - Spent(p, b)) << name << ": paid the shop's prices, nothing else";
      for (int i = 0; i < 6; ++i)
        EXPECT_GT(Next(p, b, i), b.coinsLeft) << name << ": line " << i << " still affordable";
    }

    // hp: hit points first, as many levels as the coins buy; the rest only
    // from what is left after them.
    int hpLevels = 0, hpCost = 0;
    while (hpLevels < kTop[0] && hpCost + game::Shop::NextPrice(p.base[0], hpLevels) <= coins)
      hpCost += game::Shop::NextPrice(p.base[0], hpLevels++);
    EXPECT_EQ(hp.lvl[0], hpLevels) << "hp buys every hit point level it can";
    EXPECT_GT(hp.lvl[0], cheapest.lvl[0]) << "more hit points than the cheapest lines give";

    // cheapest: the levels bought are the cheapest on sale: no level paid for
    // costs more than any level left unbought.
    int dearestPaid = 0, cheapestLeft = 1 << 30;
    for (int i = 0; i < 6; ++i) {
      if (cheapest.lvl[i] > 0)
        dearestPaid = std::max(dearestPaid, game::Shop::NextPrice(p.base[i], cheapest.lvl[i] - 1));
      cheapestLeft = std::min(cheapestLeft, Next(p, cheapest, i));
    }
    EXPECT_LE(dearestPaid, cheapestLeft) << "cheapest paid " << dearestPaid << " with a level at " << cheapestLeft;

    // balanced: every line first, then every line again: the levels stay
    // within one of each other.
    const auto [low, high] = std::minmax_element(std::begin(balanced.lvl), std::end(balanced.lvl));
    EXPECT_GE(*low, 1) << "balanced buys a level of every line";
    EXPECT_LE(*high - *low, 1) << "balanced spreads its coins";
  }
}

}  // namespace
