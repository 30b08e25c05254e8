// Replays as a user (and the score-checking server) runs them: record a played
// duel, play it back, get the same run bit for bit; a damaged file is one line
// and status 2; a file from another build says so and plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "launch.h"
#include "support/scratch_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

std::string Field(const std::string& json, const std::string& name) {
  std::smatch m;
  std::regex re("\"" + name + "\":(\"[^\"]*\"|[-0-9.eE+]+)");
  return std::regex_search(json, m, re) ? m[1].str() : "";
}

// The value the fixed-seed run is held to: the last line of the data file that is not a comment.
std::string CheckedInFingerprint() {
  const char* src = std::getenv("TALLOW_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/tests/app/data/fixed_seed_fingerprint.txt");
  std::string line, value;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') value = line;
  return value;
}

constexpr const char* kFixedRun = "--headless --autoplay --frames 6000 --seed 1";

TEST(ReplayRun, RecordedDuelReplaysBitForBitAndKeepsItsCheckedInFingerprint) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  launch::Result rec = launch::Run(tm, std::string(kFixedRun) + " --record " + (dir / "duel.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  launch::Result play = launch::Run(tm, "--replay " + (dir / "duel.rep") + " --headless --summary -");
  ASSERT_EQ(play.status, 0) << play.err;

  const std::string fp = Field(rec.out, "fingerprint");
  ASSERT_EQ(fp.size(), 18u) << "a quoted 16-digit fingerprint in the summary: " << rec.out;
  EXPECT_EQ(Field(play.out, "fingerprint"), fp);
  EXPECT_EQ(Field(play.out, "replay_match"), "1") << play.out;
  // The same summary: counters, score, coins, scene loads; the replay adds only replay_match.
  std::string replayed = launch::WithoutWallClock(play.out);
  replayed = std::regex_replace(replayed, std::regex(",\"replay_match\":1"), "");
  EXPECT_EQ(replayed, launch::WithoutWallClock(rec.out));
  EXPECT_NE(Field(rec.out, "player_deaths"), "0") << "the run should cross a death and a reload: " << rec.out;

  // 100 s of play; a ten-minute match must stay well under 100 KB.
  const size_t bytes = ReadFile(dir / "duel.rep").size();
  EXPECT_LT(bytes, 6000u) << "replay of 6000 frames is " << bytes << " bytes";

  const std::string expected = CheckedInFingerprint(), now = fp.substr(1, 16);
  EXPECT_EQ(expected, now)
      << "The fixed-seed run `tallowmoor " << kFixedRun << "` no longer gives the checked-in fingerprint.\n"
      << "If your change alters the game's results on purpose (tuning, physics, the autoplayer), put " << now
      << " into tests/app/data/fixed_seed_fingerprint.txt and say why in the commit message.\n"
      << "If it was not meant to change results, something became nondeterministic or changed behaviour.";
}

// With a picture drawn (screenshots make a headless run draw), every kill and
// head shot holds the picture: the run and its replay still end as without.
TEST(ReplayRun, TheHitStopLeavesTheFixedSeedRunAndItsReplayAsTheyWere) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  launch::Result rec = launch::Run(tm, std::string(kFixedRun) + " --screenshot-every 1500 " + (dir / "shots") +
                                           " --record " + (dir / "duel.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "shots/frame_006000.png")) << "the run drew its pictures";
  EXPECT_EQ(Field(rec.out, "fingerprint").substr(1, 16), CheckedInFingerprint());
  launch::Result play = launch::Run(
      tm, "--replay " + (dir / "duel.rep") + " --headless --screenshot-every 1500 " + (dir / "again") + " --summary -");
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(Field(play.out, "replay_match"), "1") << play.out;
  EXPECT_EQ(Field(play.out, "fingerprint"), Field(rec.out, "fingerprint"));
}

// Typed text rides in the recording: a run that renames the player in the
// entry (the game waits behind it) plays back to the same run.
TEST(ReplayRun, ANameTypedIntoTheEntryReplaysToTheSameRun) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  WriteFile(dir / "rename.txt",
            "20 tap leaderboardButton\n40 tap leaderboardRename\n60 text Robim\n62 key backspace\n64 text n\n"
            "70 key enter\n");
  std::filesystem::create_directories(dir / "data");
  launch::Result rec = launch::Run(tm, "--headless --frames 600 --seed 2 --data-dir " + (dir / "data") + " --input " +
                                           (dir / "rename.txt") + " --record " + (dir / "rename.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  EXPECT_NE(ReadFile(dir / "data/player.ini").find("\nname=Robin\n"), std::string::npos) << rec.err;
  launch::Result play = launch::Run(tm, "--replay " + (dir / "rename.rep") + " --headless --summary -");
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(Field(play.out, "replay_match"), "1") << play.out;
  EXPECT_EQ(Field(play.out, "fingerprint"), Field(rec.out, "fingerprint"));
}

// The insets move the pause button: a run recorded on a phone's insets that taps
// it plays back on the same insets, so the tap lands on the button again.
TEST(ReplayRun, ARunWithInsetsAndAPauseTapReplaysToTheSameFingerprint) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  WriteFile(dir / "pause.txt", "600 tap pauseButton\n720 tap resumeButton\n");
  const std::string run =
      "--headless --autoplay --frames 1500 --seed 1 --safe-area 200,150,0,0 --summary - --input " + (dir / "pause.txt");
  launch::Result rec = launch::Run(tm, run + " --record " + (dir / "inset.rep"));
  ASSERT_EQ(rec.status, 0) << rec.err;
  launch::Result untapped =
      launch::Run(tm, "--headless --autoplay --frames 1500 --seed 1 --safe-area 200,150,0,0 --summary -");
  ASSERT_NE(Field(untapped.out, "fingerprint"), Field(rec.out, "fingerprint")) << "the taps paused the duel";
  EXPECT_NE(ReadFile(dir / "inset.rep").find("\nconfig safe_area=200,150,0,0\n"), std::string::npos);
  launch::Result play = launch::Run(tm, "--replay " + (dir / "inset.rep") + " --headless --summary -");
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(Field(play.out, "replay_match"), "1") << play.out;
  EXPECT_EQ(Field(play.out, "fingerprint"), Field(rec.out, "fingerprint"));

  // No insets, no line; a line that is not four numbers is said and played without.
  ASSERT_EQ(launch::Run(tm, "--headless --autoplay --frames 60 --seed 1 --record " + (dir / "plain.rep")).status, 0);
  EXPECT_EQ(ReadFile(dir / "plain.rep").find("safe_area"), std::string::npos);
  std::string bad = ReadFile(dir / "inset.rep");
  bad.replace(bad.find("safe_area=200,150,0,0"), 21, "safe_area=200,150,0,x");
  WriteFile(dir / "bad.rep", bad);
  launch::Result odd = launch::Run(tm, "--replay " + (dir / "bad.rep") + " --headless --summary -");
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_NE(odd.err.find("played without insets"), std::string::npos) << odd.err;
}

TEST(ReplayRun, DamagedFilesAreOneLineAndStatusTwo) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  ASSERT_EQ(launch::Run(tm, "--headless --autoplay --frames 300 --seed 4 --record " + (dir / "good.rep")).status, 0);
  const std::string good = ReadFile(dir / "good.rep");
  const size_t block = good.find("\nevents ");
  ASSERT_NE(block, std::string::npos);
  const size_t body = good.find('\n', block + 1) + 1;
  ASSERT_LT(body + 10, good.size()) << "the recording has events";

  std::string flipped = good;
  flipped[body + 5] = static_cast<char>(flipped[body + 5] ^ 0x10);
  std::string newer = good;
  newer.replace(0, good.find('\n'), "tallowmoor-replay 99");
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "not a replay"},
      {"a picture", "\x89PNG\r\n\x1a\n....", "not a replay"},
      {"cut off in the events", good.substr(0, good.size() - 3), "cut off"},
      {"cut off in the header", good.substr(0, block), "cut off"},
      {"one bit flipped", flipped, "checksum"},
      {"bytes added", good + "xx", "bytes"},
      {"a newer format", newer, "newer"},
      {"a bad seed", std::regex_replace(good, std::regex("\nseed 4\n"), "\nseed four\n"), "line 3"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "bad.rep", c.bytes);
    launch::Result r = launch::Run(tm, "--replay " + (dir / "bad.rep") + " --headless --summary -");
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(launch::Lines(r.err), 1) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("bad.rep"), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.what << ": no summary of a run that never started";
  }
  launch::Result missing = launch::Run(tm, "--replay " + (dir / "none.rep") + " --headless");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(launch::Lines(missing.err), 1) << missing.err;
}

TEST(ReplayRun, ReplayFromAnotherBuildSaysSoAndPlays) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  launch::Result rec =
      launch::Run(tm, "--headless --autoplay --frames 400 --seed 9 --record " + (dir / "a.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0);
  const std::string text = ReadFile(dir / "a.rep");
  WriteFile(dir / "old.rep", std::regex_replace(text, std::regex("\nbuild [^\n]*\n"), "\nbuild 0.0.1-old\n"));
  launch::Result play = launch::Run(tm, "--replay " + (dir / "old.rep") + " --headless --summary -");
  EXPECT_EQ(play.status, 0) << play.err;
  EXPECT_NE(play.err.find("recorded by tallowmoor 0.0.1-old"), std::string::npos) << play.err;
  EXPECT_EQ(Field(play.out, "fingerprint"), Field(rec.out, "fingerprint"));
  EXPECT_EQ(Field(play.out, "score_best"), Field(rec.out, "score_best"));
}

// A run in a window goes at the clock's pace: its frame times are recorded, so
// the replay, headless and as fast as it goes, hands the game the same times.
TEST(ReplayRun, WindowRunReplaysHeadlessWithItsFrameTimes) {
  NEED_PROGRAM("tallowmoor");
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (Debian: apt-get install xvfb xauth); skipped";
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  launch::Result rec = launch::Run("xvfb-run -a " + tm, "--autoplay --frames 150 --seed 3 --data-dir " + dir.path() +
                                                            " --record " + (dir / "w.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  launch::Result play = launch::Run(tm, "--replay " + (dir / "w.rep") + " --headless --summary -");
  ASSERT_EQ(play.status, 0) << play.err;
  EXPECT_EQ(Field(play.out, "replay_match"), "1") << play.out << play.err;
  EXPECT_EQ(Field(play.out, "sim_seconds"), Field(rec.out, "sim_seconds"));
  EXPECT_EQ(Field(play.out, "fingerprint"), Field(rec.out, "fingerprint"));
}

}  // namespace

// A replay's pointer positions, framing and bot spots are of the screen it was
// recorded on: played in a window or picture of another size, the game still
// sees that screen (the picture is scaled in, letterboxed) and the run ends the same.
TEST(ReplayRun, ARunRecordedOnOneScreenSizeReplaysTheSameInAnother) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  // 900 frames (15 s: the window case plays them at the recorded pace) hold 3 kills,
  // so pointer positions that land elsewhere change the kills and the fingerprint.
  launch::Result rec = launch::Run(tm, "--headless --autoplay --frames 900 --seed 3 --size 1600x720 --record " +
                                           (dir / "wide.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0) << rec.err;
  ASSERT_GE(std::atoi(Field(rec.out, "kills").c_str()), 2) << "the recorded run has kills to compare: " << rec.out;
  const bool window = std::system("command -v xvfb-run > /dev/null 2>&1") == 0;
  struct Case {
    const char* what;
    std::string prefix, args;
  };
  std::vector<Case> cases = {
      {"headless, a taller picture", "", "--headless --size 900x800 --screenshot " + (dir / "tall.png")},
      {"headless, a larger picture", "", "--headless --size 2400x1080"},
  };
  if (window) cases.push_back({"a window of another size", "xvfb-run -a ", "--size 1000x700"});
  for (const Case& c : cases) {
    launch::Result play = launch::Run(c.prefix + tm, "--replay " + (dir / "wide.rep") + " " + c.args + " --summary -");
    ASSERT_EQ(play.status, 0) << c.what << ": " << play.err;
    EXPECT_EQ(Field(play.out, "replay_match"), "1") << c.what << ": " << play.out << play.err;
    EXPECT_EQ(Field(play.out, "fingerprint"), Field(rec.out, "fingerprint")) << c.what;
    EXPECT_EQ(Field(play.out, "kills"), Field(rec.out, "kills")) << c.what;
  }
  if (!window) std::fprintf(stderr, "xvfb-run is not installed: the window case was skipped\n");
}
