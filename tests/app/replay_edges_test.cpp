// Replays at the edges the common cases miss: the first format version past
// this program's, and a run that parts from its recording only after the last
// periodic state sample.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/fingerprint.h"
#include "app/replay.h"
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

// Version N reads, N + 1 is refused as newer: the bound sits exactly at this
// program's own format (a file of a far future version is the easy case).
TEST(ReplayEdges, TheVeryNextFormatVersionIsRefusedAsNewer) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  ASSERT_EQ(launch::Run(tm, "--headless --autoplay --frames 120 --seed 5 --record " + (dir / "now.rep")).status, 0);
  const std::string good = ReadFile(dir / "now.rep");
  const size_t eol = good.find('\n');
  std::smatch m;
  const std::string first = good.substr(0, eol);
  ASSERT_TRUE(std::regex_match(first, m, std::regex("(tallowmoor-replay) ([0-9]+)"))) << first;
  const int version = std::stoi(m[2].str());

  launch::Result same = launch::Run(tm, "--replay " + (dir / "now.rep") + " --headless --summary -");
  EXPECT_EQ(same.status, 0) << "this program's own version plays: " << same.err;
  EXPECT_EQ(Field(same.out, "replay_match"), "1") << same.out;

  WriteFile(dir / "next.rep", m[1].str() + " " + std::to_string(version + 1) + good.substr(eol));
  launch::Result next = launch::Run(tm, "--replay " + (dir / "next.rep") + " --headless --summary -");
  EXPECT_EQ(next.status, 2) << next.err;
  EXPECT_EQ(launch::Lines(next.err), 1) << next.err;
  EXPECT_NE(next.err.find("next.rep"), std::string::npos) << next.err;
  EXPECT_NE(next.err.find("newer"), std::string::npos) << next.err;
  EXPECT_EQ(next.out, "") << "no summary of a run that never started";
}

// The state is sampled every few frames and once more at exit; a run whose
// last frames (after the last periodic sample) go differently must not pass
// as the recorded one. Here the recording is changed to hand the game longer
// frame times for its last four frames only, so the bodies move further.
TEST(ReplayEdges, ARunThatPartsOnlyInItsLastFramesIsNoMatch) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string tm = launch::Program();
  constexpr uint64_t kEvery = app::Fingerprint::kEvery;
  const uint64_t frames = 20 * kEvery + 7;  // ends 7 frames after a periodic sample
  launch::Result rec = launch::Run(tm, "--headless --autoplay --frames " + std::to_string(frames) +
                                           " --seed 2 --record " + (dir / "a.rep") + " --summary -");
  ASSERT_EQ(rec.status, 0) << rec.err;

  app::Replay replay;
  std::string why;
  ASSERT_TRUE(app::LoadReplay(dir / "a.rep", &replay, &why)) << why;
  ASSERT_EQ(replay.frames, frames);
  ASSERT_FALSE(replay.fingerprint.empty());
  for (const app::ReplayEvent& e : replay.events)
    ASSERT_NE(e.kind, app::ReplayEvent::Kind::FrameTime) << "a headless recording runs at the fixed frame time";
  // Frames are counted from 0; the last periodic sample is taken after frame
  // frames - 8 ran, so frames - 4 .. frames - 1 come after it.
  app::ReplayEvent slower;
  slower.kind = app::ReplayEvent::Kind::FrameTime;
  slower.frame = frames - 4;
  slower.value = 300;  // 30 ms instead of 16.7
  auto at = replay.events.begin();
  while (at != replay.events.end() && at->frame < slower.frame) ++at;
  replay.events.insert(at, slower);
  ASSERT_TRUE(app::SaveReplay(replay, dir / "late.rep", &why)) << why;

  // The untouched recording matches: the check is not just always "no".
  launch::Result plain = launch::Run(tm, "--replay " + (dir / "a.rep") + " --headless --summary -");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Field(plain.out, "replay_match"), "1") << plain.out;

  launch::Result late = launch::Run(tm, "--replay " + (dir / "late.rep") + " --headless --summary -");
  ASSERT_EQ(late.status, 0) << late.err;
  EXPECT_NE(Field(late.out, "sim_seconds"), Field(rec.out, "sim_seconds")) << "the changed frame times were used";
  EXPECT_EQ(Field(late.out, "replay_match"), "0") << late.out;
  EXPECT_NE(Field(late.out, "fingerprint"), Field(rec.out, "fingerprint")) << late.out;
  EXPECT_NE(late.err.find("went differently"), std::string::npos) << late.err;
}

}  // namespace
