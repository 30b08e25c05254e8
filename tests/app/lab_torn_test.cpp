// A lab run killed between its two files (matches.csv renamed, lab.json not yet)
// leaves one batch's rows beside another batch's description. lab.json names the
// size and hash of its matches.csv, so a merge refuses such a folder with the
// file and line, instead of taking the rows under the wrong description.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/lab_output.h"
#include "launch.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

int LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(LabTorn, ARunKilledBetweenItsTwoFilesIsRefusedByMergeWithTheFileAndLine) {
  NEED_PROGRAM("tallowmoor-lab");
  testsupport::ScratchDir dir;
  const std::string lab = launch::Program("tallowmoor-lab");
  const std::string batch = " --matches 3 --max-minutes 1 --no-report --jobs 2 --out " + (dir / "o");
  ASSERT_EQ(launch::Run(lab, "--seed 11" + batch).status, 0);
  const std::string oldCsv = ReadFile(dir / "o/matches.csv"), oldMeta = ReadFile(dir / "o/lab.json");
  ASSERT_NE(LineOf(oldMeta, "\"matches_csv\""), 0) << oldMeta;

  // Another batch of as many rows into the same folder, killed (SIGKILL, by the
  // lab's own test hook) after matches.csv and before lab.json.
  launch::Result killed =
      launch::Run(std::string(app::lab::kKillBetweenFilesVariable) + "=1 " + lab, "--seed 12" + batch);
  EXPECT_NE(killed.status, 0) << killed.err;
  const std::string tornCsv = ReadFile(dir / "o/matches.csv");
  ASSERT_NE(tornCsv, oldCsv) << "the second batch's rows are in place";
  ASSERT_EQ(ReadFile(dir / "o/lab.json"), oldMeta) << "the first batch's description is still there";
  ASSERT_EQ(std::count(tornCsv.begin(), tornCsv.end(), '\n'), std::count(oldCsv.begin(), oldCsv.end(), '\n'))
      << "as many rows: only the binding of the two files can tell";

  launch::Result merged = launch::Run(lab, "--merge " + (dir / "o") + " --out " + (dir / "m") + " --no-report");
  EXPECT_EQ(merged.status, 2) << merged.err;
  const std::string where = (dir / "o/lab.json") + ":" + std::to_string(LineOf(oldMeta, "\"matches_csv\"")) + ":";
  EXPECT_NE(merged.err.find(where), std::string::npos) << merged.err;
  EXPECT_NE(merged.err.find(dir / "o/matches.csv"), std::string::npos) << merged.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "m/matches.csv")) << "nothing merged";

  // A description that names no matches.csv (an older lab's, or hand-made) is not taken either.
  WriteFile(dir / "o/matches.csv", oldCsv);
  WriteFile(dir / "o/lab.json", std::regex_replace(oldMeta, std::regex("\"matches_csv\""), "\"other\""));
  merged = launch::Run(lab, "--merge " + (dir / "o") + " --out " + (dir / "m") + " --no-report");
  EXPECT_EQ(merged.status, 2) << merged.err;
  EXPECT_NE(merged.err.find(dir / "o/lab.json"), std::string::npos) << merged.err;
  EXPECT_NE(merged.err.find("names no matches.csv"), std::string::npos) << merged.err;

  // The same run to its end is whole: both files of the second batch, and a merge takes them.
  ASSERT_EQ(launch::Run(lab, "--seed 12" + batch).status, 0);
  EXPECT_EQ(ReadFile(dir / "o/matches.csv"), tornCsv);
  merged = launch::Run(lab, "--merge " + (dir / "o") + " --out " + (dir / "m") + " --no-report");
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(ReadFile(dir / "m/matches.csv"), tornCsv);
}

}  // namespace
