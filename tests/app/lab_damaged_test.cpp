// A merge takes only whole, undamaged shards: junk in a cell, a row more or less
// than lab.json counts, or a shard label that is not I/N is refused with the file
// and status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/lab.h"
#include "launch.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Spoils the lab's input and output places on purpose and checks how the row parser and the
// program answer. The first test stays in the process: it cuts one good CSV line into cells,
// spoils one at a time and parses the line again. The second makes two real shards by running the
// program, then damages the files of the second shard, merges, checks the refusal and restores
// them, case by case. The last aims --out at a folder that takes no files, then at one already
// holding a batch.
TEST(LabCells, JunkInAnyCellMakesTheRowDamaged) {
  app::lab::Row r;
  r.id = 7, r.seed = 5, r.cause = "shot", r.seconds = 12.5, r.frames = 700;
  const std::string good = app::lab::ToCsv(r);
  app::lab::Row back;
  ASSERT_TRUE(app::lab::FromCsv(good, &back));
  std::vector<std::string> cells;
  // The push comes before the check for the end, so the last cell, with no comma after it, is
  // kept: the count npos - at is huge and substr cuts it to the rest of the line.
  for (size_t at = 0;;) {
    const size_t comma = good.find(',', at);
    cells.push_back(good.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // The C library's strtod would accept "1e9", "nan", " 3" and "inf", and the 12 of "12abc", so
  // the parser has to be stricter than that, even in decimal cells such as seconds.
  const char* junk[] = {"12abc", "1e9", "nan", "", " 3", "inf"};
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i == 15) continue;  // the cause: words
    for (const char* j : junk) {
      std::vector<std::string> bad = cells;
      bad[i] = j;
      std::string line;
      for (size_t k = 0; k < bad.size(); ++k) line += (k ? "," : "") + bad[k];
      EXPECT_FALSE(app::lab::FromCsv(line, &back)) << "cell " << i << " = '" << j << "'";
    }
  }
  std::vector<std::string> bad = cells;
  // -5 is a well-formed number and coins_earned may be negative, so this is no junk for every
  // cell; strtoull would quietly wrap it to a huge seed.
  bad[3] = "-5";  // a seed
  std::string line;
  for (size_t k = 0; k < bad.size(); ++k) line += (k ? "," : "") + bad[k];
  EXPECT_FALSE(app::lab::FromCsv(line, &back));
}

TEST(LabMerge, DamagedShardsAreRefusedWithTheirFile) {
  NEED_PROGRAM("tallowmoor-lab");
  testsupport::ScratchDir dir;
  const std::string lab = launch::Program("tallowmoor-lab");
  const std::string batch = "--matches 4 --seed 11 --max-minutes 1 --no-report --jobs 2";
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(
        launch::Run(lab, batch + " --shard " + std::to_string(i) + "/2 --out " + (dir / ("s" + std::to_string(i))))
            .status,
        0);
  const std::string csv = ReadFile(dir / "s1/matches.csv"), meta = ReadFile(dir / "s1/lab.json");
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* says;
  };
  // Searching back from size() - 2 steps over the final newline and finds the one before the last
  // row: in "h\na\nb\n" (6 characters) it starts at 4 and finds 3, so the first 4 characters are
  // the file without row b.
  const Case cases[] = {
      {"a row dropped", [&] { WriteFile(dir / "s1/matches.csv", csv.substr(0, csv.rfind('\n', csv.size() - 2) + 1)); },
       "rows, lab.json says"},
      {"a row twice",
       [&] {
         const size_t last = csv.rfind('\n', csv.size() - 2);
         WriteFile(dir / "s1/matches.csv", csv + csv.substr(last + 1));
       },
       "rows, lab.json says"},
      {"a label -1/2",
       [&] { WriteFile(dir / "s1/lab.json", std::regex_replace(meta, std::regex("\"1/2\""), "\"-1/2\"")); },
       "shard label"},
      {"a label 1/2junk",
       [&] { WriteFile(dir / "s1/lab.json", std::regex_replace(meta, std::regex("\"1/2\""), "\"1/2junk\"")); },
       "shard label"},
      {"a cell 12abc",
       [&] {
         const size_t last = csv.rfind('\n', csv.size() - 2);
         std::string row = csv.substr(last + 1);
         const size_t comma = row.find(',');
         WriteFile(dir / "s1/matches.csv", csv.substr(0, last + 1) + row.substr(0, comma) + "abc" + row.substr(comma));
       },
       "not a row"},
  };
  for (const Case& c : cases) {
    c.damage();
    launch::Result merged =
        launch::Run(lab, "--merge " + (dir / "s0") + " " + (dir / "s1") + " --out " + (dir / "m") + " --no-report");
    EXPECT_EQ(merged.status, 2) << c.name;
    EXPECT_NE(merged.err.find(c.says), std::string::npos) << c.name << ": " << merged.err;
    EXPECT_NE(merged.err.find(dir / "s1"), std::string::npos) << c.name << ": " << merged.err;
    // Each case damages just one of the two files, so both are put back, or an earlier damage
    // could cause the next refusal.
    WriteFile(dir / "s1/matches.csv", csv);
    WriteFile(dir / "s1/lab.json", meta);
  }
  // The same command succeeds on the restored files, which shows that the damage alone caused the
  // refusals.
  EXPECT_EQ(launch::Run(lab, "--merge " + (dir / "s0") + " " + (dir / "s1") + " --out " + (dir / "m") + " --no-report")
                .status,
            0);
}

TEST(LabOut, AFolderItCannotWriteIsFoundBeforeTheFirstMatchAndAnOldLogIsKept) {
  NEED_PROGRAM("tallowmoor-lab");
  const std::string lab = launch::Program("tallowmoor-lab");
  const std::string batch = "--matches 2 --seed 11 --max-minutes 1 --no-report --jobs 1";
  // sysfs takes no new files, even from root.
  if (std::filesystem::is_directory("/sys/kernel/mm")) {
    launch::Result r = launch::Run(lab, batch + " --out /sys/kernel/mm");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("cannot write into /sys/kernel/mm"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("matches"), std::string::npos) << "no match may run first: " << r.err;
  }
  testsupport::ScratchDir dir;
  ASSERT_EQ(launch::Run(lab, batch + " --out " + (dir / "o")).status, 0);
  WriteFile(dir / "o/lab.log", "the earlier run's log\n");
  launch::Result again = launch::Run(lab, batch + " --out " + (dir / "o"));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("matches.csv and lab.json in " + (dir / "o") + " will be replaced"), std::string::npos)
      << again.err;
  EXPECT_EQ(ReadFile(dir / "o/lab.log.previous"), "the earlier run's log\n");
}

}  // namespace
