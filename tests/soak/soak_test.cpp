// A long autoplayed duel, headless: it must not crash, and neither memory nor the
// number of live objects may creep up once the run has warmed up. CI runs a short
// form; TALLOW_SOAK_FRAMES=216000 runs a simulated hour (see the README).
#include <gtest/gtest.h>

#include <algorithm>

#include "program_run.h"

namespace {

using namespace soak;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back in quarantine: resident memory grows
// by design there.
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
constexpr long kDefaultFrames = 20000;  // about five and a half simulated minutes
constexpr long kRssSlackKb = 2048;      // allocator pages that come and go
constexpr size_t kMostObjects = 600;    // a duel never holds more than a few hundred

struct Row {
  long frame = 0, rssKb = 0;
  size_t objects = 0, components = 0, bodies = 0;
  int loads = 0;
  std::string reason;
};

std::vector<Row> ReadReport(const std::string& csv) {
  std::vector<Row> rows;
  std::vector<std::string> lines = Lines(csv);
  for (size_t i = 1; i < lines.size(); ++i) {  // after the header
    Row r;
    double sim = 0, wall = 0;
    char reason[16] = {};
    if (std::sscanf(lines[i].c_str(), "%ld,%lf,%lf,%ld,%zu,%zu,%zu,%d,%15s", &r.frame, &sim, &wall, &r.rssKb,
                    &r.objects, &r.components, &r.bodies, &r.loads, reason) == 9) {
      r.reason = reason;
      rows.push_back(r);
    }
  }
  return rows;
}

TEST(Soak, AutoplayedDuelHoldsMemoryAndObjectsFlat) {
  NEED_PROGRAM();
  const long frames = EnvNumber("TALLOW_SOAK_FRAMES", kDefaultFrames);
  TempDir dir("run");
  const fs::path report = dir.path / "soak.csv";
  Result r = RunProgram({"--headless", "--autoplay", "--frames", std::to_string(frames), "--seed", "1", "--soak-report",
                         "600", report.string(), "--summary", "-"},
                        dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  auto summary = Numbers(r.out);
  EXPECT_EQ(summary["frames"], frames) << r.out;
  EXPECT_GT(summary["sim_speed"], 0) << r.out;
  std::vector<Row> rows = ReadReport(Slurp(report));
  // One line at every 600th frame (a reload on that frame names itself instead).
  const size_t periodic =
      std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.frame > 0 && row.frame % 600 == 0; });
  EXPECT_EQ(periodic, static_cast<size_t>(frames / 600)) << "one line every 600 frames";
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().frame, frames);

  // Right after a reload the duel is at its opening again, so those lines must
  // not creep up from reload to reload. The kept service objects may grow a step
  // or two in the first matches (the house ad's screen, once it has loaded in the
  // background): a leak grows at every reload.
  std::vector<Row> loads;
  for (const Row& row : rows)
    if (row.reason == "load") loads.push_back(row);
  ASSERT_GE(loads.size(), 3u) << "the player dies now and then in a long run, and the duel reloads";
  int rises = 0;
  for (size_t i = 1; i < loads.size(); ++i)
    rises += loads[i].objects > loads[i - 1].objects || loads[i].components > loads[i - 1].components ||
             loads[i].bodies > loads[i - 1].bodies;
  EXPECT_LE(rises, 2) << "objects right after reloads:" << [&] {
    std::string s;
    for (const Row& l : loads) s += " " + std::to_string(l.objects);
    return s;
  }();
  EXPECT_EQ(loads.back().objects, loads[loads.size() - 2].objects) << "the last two reloads differ";
  for (const Row& row : rows) EXPECT_LE(row.objects, kMostObjects) << "at frame " << row.frame;

  if (!kMeasuresMemory) return;
  // Warm-up: the first quarter (art, pools, the first service screens).
  const long warm = frames / 4;
  auto firstWarm = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.frame >= warm; });
  ASSERT_NE(firstWarm, rows.end());
  long most = 0;
  for (auto it = firstWarm; it != rows.end(); ++it) most = std::max(most, it->rssKb);
  EXPECT_LE(most - firstWarm->rssKb, kRssSlackKb)
      << "resident memory grew from " << firstWarm->rssKb << " KiB at frame " << firstWarm->frame << " to " << most;
}

}  // namespace
