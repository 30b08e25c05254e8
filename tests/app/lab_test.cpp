// tallowmoor-lab as a user runs it, in short batches: the rows do not depend on
// the number of jobs or shards, a merge needs every shard of one batch, the
// progression journeys spend coins and take unlocked arrows, and the report is
// drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "app/lab.h"
#include "lab_rows.h"
#include "launch.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadFile;

// Runs the lab program on small batches and judges it by its exit status, its standard error and
// the files it leaves in a scratch folder. Rows parses a matches.csv through the shared helper,
// which also checks the header, where a test needs single fields; runs that must agree are
// compared as whole file texts instead. The last test needs no program and calls the CSV writer
// and parser directly.
std::vector<app::lab::Row> Rows(const std::string& csv) { return testsupport::LabRows(csv); }

// Short matches keep the checks quick in the sanitizer build too.
constexpr const char* kBatch = "--matches 5 --seed 11 --max-minutes 1 --no-report";

TEST(Lab, SameRowsWhateverTheJobsAndShards) {
  NEED_PROGRAM("tallowmoor-lab");
  testsupport::ScratchDir dir;
  const std::string lab = launch::Program("tallowmoor-lab");
  launch::Result one = launch::Run(lab, std::string(kBatch) + " --jobs 1 --out " + (dir / "one"));
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("5/5 matches"), std::string::npos) << "a progress line: " << one.err;
  ASSERT_EQ(launch::Run(lab, std::string(kBatch) + " --jobs 3 --out " + (dir / "three")).status, 0);
  const std::string csv = ReadFile(dir / "one/matches.csv");
  const auto rows = Rows(csv);
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, static_cast<int64_t>(i));
    EXPECT_GT(rows[i].frames, 0u);
    EXPECT_GT(rows[i].player_arrows, 0) << "the archer shoots";
  }
  EXPECT_NE(rows[0].seed, rows[1].seed) << "every match has its own seed";
  // Parallel matches may finish in any order, so equal text also means that the rows are written
  // in id order, not in the order they ended.
  EXPECT_EQ(ReadFile(dir / "three/matches.csv"), csv);

  std::string shards;
  // Five matches do not divide evenly by three, so the merge is also tried on shards of unequal
  // size.
  for (int i = 0; i < 3; ++i) {
    const std::string out = dir / ("shard" + std::to_string(i));
    ASSERT_EQ(
        launch::Run(lab, std::string(kBatch) + " --jobs 2 --shard " + std::to_string(i) + "/3 --out " + out).status, 0);
    shards += " " + out;
  }
  launch::Result merged = launch::Run(lab, "--merge" + shards + " --out " + (dir / "merged") + " --no-report");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(ReadFile(dir / "merged/matches.csv"), csv) << "three shards merged are the unsharded batch";

  // A merge needs all the shards of one batch, each once.
  launch::Result partial =
      launch::Run(lab, "--merge " + (dir / "shard0") + " " + (dir / "shard2") + " --out " + (dir / "m2"));
  EXPECT_EQ(partial.status, 2);
  EXPECT_NE(partial.err.find("only 2 of 3 shards"), std::string::npos) << partial.err;
  // "one" has the same seed and matches as shard0 but was run unsharded, so it cannot stand in for
  // the missing shards.
  launch::Result mixed =
      launch::Run(lab, "--merge " + (dir / "shard0") + " " + (dir / "one") + " --out " + (dir / "m3"));
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(launch::Lines(mixed.err), 1) << mixed.err;
}

TEST(Lab, ProgressionSpendsCoinsAndTakesTheNewestArrow) {
  NEED_PROGRAM("tallowmoor-lab");
  testsupport::ScratchDir dir;
  // Rich and with a best score past every unlock: the first visit to the shop
  // buys levels and the heavy arrow is taken from the first match on.
  launch::Result r = launch::Run(launch::Program("tallowmoor-lab"),
                                 "--progression cheapest --players 2 --matches 2 --seed 5 --max-minutes 1 --jobs 2 "
                                 "--set coin=400 --set scoreBest=40 --no-report --out " +
                                     dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = Rows(ReadFile(dir / "matches.csv"));
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.arrow_kind, 3) << "heavy, the newest kind unlocked";
    int levels = 0;
    for (int l : row.lvl) levels += l;
    EXPECT_GT(levels, 3) << "400 coins buy several levels at once";
    // The 2 is --matches: player 1's match 0 has id 2, which is why rows[2] below opens the second
    // journey.
    EXPECT_EQ(row.id, row.player * 2 + row.match);
  }
  // Taking the match's earnings off the coins after it gives what was left when it began: with 35
  // after and 5 earned, 30 of the 400 were left.
  EXPECT_LT(rows[0].coins_after - rows[0].coins_earned, 400) << "coins went on upgrades before match 0";
  // Rows 0 and 1 are one player's two matches, so the journey time adds up. The tolerance covers
  // cells rounded to four decimals.
  EXPECT_NEAR(rows[1].journey_seconds, rows[0].seconds + rows[1].seconds, 1e-3);
  EXPECT_NE(rows[0].seed, rows[2].seed) << "journeys differ";
}

TEST(Lab, ReportHasItsPlotsAndPage) {
  NEED_PROGRAM("tallowmoor-lab");
  // The import is tried with this exact interpreter; a missing python3 also gives a nonzero status
  // and skips the test.
  if (std::system("/usr/bin/python3 -c 'import matplotlib' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "Debian's python3-matplotlib is not installed (scripts/install-deps.sh installs it)";
  testsupport::ScratchDir dir;
  launch::Result r =
      launch::Run(launch::Program("tallowmoor-lab"),
                  "--progression balanced --players 2 --matches 2 --seed 3 --max-minutes 1 --out " + dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = ReadFile(dir / "report/index.md");
  for (const char* png : {"score_by_match.png", "coins_by_match.png", "upgrades_by_match.png", "kills_by_kind.png",
                          "cause_of_death.png", "bot_strength.png"}) {
    EXPECT_NE(page.find(png), std::string::npos) << png;
    // A link on the page does not prove that the plot was drawn, so the picture's size is checked
    // too.
    EXPECT_GT(ReadFile(dir / (std::string("report/") + png)).size(), 1000u) << png;
  }
  EXPECT_NE(page.find("Matches and play time until"), std::string::npos);
}

TEST(Lab, BadCommandLinesAreOneLineAndStatusTwo) {
  NEED_PROGRAM("tallowmoor-lab");
  // Each line is wrong in one way: no matches, a shard index past the end (they count from 0, so
  // 2/3 is the last), an unknown strategy, a setting without a value, no --out, an unknown flag.
  for (const char* args : {"--matches 0 --out /tmp/x", "--shard 3/3 --out /tmp/x", "--progression greedy --out /tmp/x",
                           "--set coin --out /tmp/x", "--matches 5", "--bogus"}) {
    launch::Result r = launch::Run(launch::Program("tallowmoor-lab"), args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(launch::Lines(r.err), 1) << args << ": " << r.err;
  }
}

TEST(LabRows, CsvRoundTrips) {
  app::lab::Row r;
  r.id = 41;
  r.player = 4;
  r.match = 1;
  // The largest 64-bit value: a parser going through a signed integer or a double could not bring
  // it back exactly.
  r.seed = 18446744073709551615ull;
  r.cause = "fell";
  r.seconds = 61.25;
  r.lvl[5] = 3;
  app::lab::Row back;
  ASSERT_TRUE(app::lab::FromCsv(app::lab::ToCsv(r), &back));
  EXPECT_EQ(app::lab::ToCsv(back), app::lab::ToCsv(r));
  EXPECT_FALSE(app::lab::FromCsv("1,2,3", &back));
  EXPECT_FALSE(app::lab::FromCsv(app::lab::ToCsv(r) + ",9", &back));
}

}  // namespace
