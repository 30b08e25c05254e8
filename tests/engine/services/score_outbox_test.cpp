// The score outbox file when it was damaged: numbers out of range are bad lines
// like any other, dropped with one log line and the file rewritten without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/services/score_outbox.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::ReadFile;
using service_test::ScratchDir;
using service_test::WriteFile;

namespace {

const std::string kBoard = "CgkIlocal000EAIQAQ";

TEST(ScoreOutboxNumbers, NumbersOutOfRangeAreBadLinesNeverAThrow) {
  const std::string cases[] = {
      "report a1 " + kBoard + " 9223372036854775808",   // 2^63
      "report a1 " + kBoard + " 99999999999999999999",  // twenty digits
      "report a1 " + kBoard + " +5",
      "report a1 " + kBoard + " 1 kills=9223372036854775808",
      "report a1 " + kBoard + " 1 kills=-9223372036854775809",
      "best 18446744073709551616",
      "best 3 kills=-",
      "best 3 kills=1e9",
  };
  for (const std::string& line : cases) {
    ScoreOutbox::Parsed p;
    ASSERT_NO_THROW(p = ScoreOutbox::Parse(line + "\n")) << line;
    EXPECT_EQ(p.badLines, 1) << line;
    EXPECT_TRUE(p.reports.empty()) << line;
    EXPECT_EQ(p.bestScore, -1) << line;
  }
  // The ends of the range still read.
  ScoreOutbox::Parsed p =
      ScoreOutbox::Parse("report a1 " + kBoard + " 9223372036854775807 kills=-9223372036854775808\n");
  ASSERT_EQ(p.badLines, 0);
  ASSERT_EQ(p.reports.size(), 1u);
  EXPECT_EQ(p.reports[0].score, INT64_MAX);
  EXPECT_EQ(p.reports[0].evidence.at("kills"), INT64_MIN);
}

TEST(ScoreOutboxNumbers, AFileWithAHugeNumberLoadsItsGoodLinesAndIsRewritten) {
  ScratchDir dir;
  WriteFile(dir / ScoreOutbox::kFile,
            "report good1 " + kBoard + " 5\nreport bad1 " + kBoard + " 9223372036854775808\nbest 5 kills=5\n");
  ScoreOutbox box;
  std::string line;
  ASSERT_NO_THROW(line = box.Load(dir.path()));
  EXPECT_NE(line.find("skipped 1 damaged line"), std::string::npos) << line;
  ASSERT_EQ(box.Pending().size(), 1u);
  EXPECT_EQ(box.Pending()[0].id, "good1");
  const std::string text = ReadFile(dir / ScoreOutbox::kFile);
  EXPECT_EQ(text.find("bad1"), std::string::npos) << text;
  EXPECT_NE(text.find("report good1 " + kBoard + " 5"), std::string::npos) << text;
  EXPECT_NE(text.find("best 5 kills=5"), std::string::npos) << text;
  ScoreOutbox again;
  EXPECT_EQ(again.Load(dir.path()), "");  // clean now
}

TEST(ScoreOutboxCap, AtItsCapTheLowestReportGoesNotTheHighestNorTheNewest) {
  ScoreOutbox box;
  box.Load("");
  // Full, with scores 100..163 in a shuffled order; the lowest, 100, is r0.
  for (size_t i = 0; i < ScoreOutbox::kMaxReports; ++i)
    ASSERT_TRUE(
        box.Add({"r" + std::to_string(i), kBoard, static_cast<int64_t>(100 + (i * 37) % 64), {}, false, {}}).Ok());
  ASSERT_EQ(box.Pending().size(), ScoreOutbox::kMaxReports);
  auto ids = [&] {
    std::set<std::string> out;
    for (const PendingReport& r : box.Pending()) out.insert(r.id);
    return out;
  };
  auto scores = [&] {
    std::multiset<int64_t> out;
    for (const PendingReport& r : box.Pending()) out.insert(r.score);
    return out;
  };
  // A high new report: the lowest old one (100) makes room.
  ASSERT_TRUE(box.Add({"high", kBoard, 500, {}, false, {}}).Ok());
  EXPECT_EQ(box.Pending().size(), ScoreOutbox::kMaxReports);
  EXPECT_TRUE(ids().count("high"));
  EXPECT_FALSE(ids().count("r0")) << "the lowest report should have gone";
  EXPECT_EQ(*scores().begin(), 101);
  EXPECT_EQ(*scores().rbegin(), 500);
  // A new report lower than all: it is the lowest, so it goes, and the rest stay.
  const std::set<std::string> before = ids();
  ASSERT_TRUE(box.Add({"low", kBoard, 3, {}, false, {}}).Ok());
  EXPECT_EQ(ids(), before);
}

}  // namespace

namespace {

PendingReport Own(const std::string& id, const std::string& board, int64_t score, const std::string& replay) {
  PendingReport r{id, board, score, {{"kills", score}}, false, {}};
  r.replay = replay;
  return r;
}

std::set<std::string> Ids(const ScoreOutbox& box) {
  std::set<std::string> out;
  for (const PendingReport& r : box.Pending()) out.insert(r.id);
  return out;
}

}  // namespace

// A daily board's reports each carry their own recording, kept beside the outbox;
// of one board only the best waits, and a reload brings the recordings back.
TEST(ScoreOutboxOwnReplay, OnlyTheBestOfABoardWaitsWithItsRecordingAcrossAReload) {
  ScratchDir dir;
  const std::string day = "daily-2026-12-26", other = "daily-2026-12-27";
  {
    ScoreOutbox box;
    box.Load(dir.path());
    ASSERT_TRUE(box.Add(Own("d5", day, 5, "run five")).Ok());
    ASSERT_TRUE(box.Add({"b9", kBoard, 9, {}, false, {}}).Ok());  // the best board keeps its own rules
    ASSERT_TRUE(box.Add(Own("d3", day, 3, "run three")).Ok());    // below the one waiting: not added
    ASSERT_TRUE(box.Add(Own("e2", other, 2, "another day")).Ok());
    EXPECT_EQ(Ids(box), (std::set<std::string>{"d5", "b9", "e2"}));
    ASSERT_TRUE(box.Add(Own("d7", day, 7, "run seven")).Ok());  // better: the older one goes, file and all
    EXPECT_EQ(Ids(box), (std::set<std::string>{"d7", "b9", "e2"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + ScoreOutbox::OwnReplayFile("d5")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + ScoreOutbox::OwnReplayFile("d3")));
  }
  ScoreOutbox again;
  EXPECT_EQ(again.Load(dir.path()), "");
  std::map<std::string, PendingReport> byId;
  for (const PendingReport& r : again.Pending()) byId[r.id] = r;
  ASSERT_EQ(byId.size(), 3u);
  EXPECT_EQ(byId["d7"].replay, "run seven");
  EXPECT_TRUE(byId["d7"].withReplay);
  EXPECT_EQ(byId["d7"].evidence.at("kills"), 7);
  EXPECT_EQ(byId["e2"].replay, "another day");
  EXPECT_TRUE(byId["b9"].replay.empty());
  EXPECT_FALSE(byId["b9"].withReplay);
  // Sent: the report and its recording leave the disk.
  ASSERT_TRUE(again.Remove("d7").Ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + ScoreOutbox::OwnReplayFile("d7")));
  EXPECT_NE(ReadFile(dir.path() + "/" + ScoreOutbox::kFile).find("e2 " + other + " 2 kills=2 own_replay"),
            std::string::npos);
}

// A recording gone missing (deleted by hand, a crash before it was written)
// leaves its report to go without one, never a crash or a lost report.
TEST(ScoreOutboxOwnReplay, AMissingRecordingLeavesThePlainReport) {
  ScratchDir dir;
  WriteFile(dir.path() + "/" + ScoreOutbox::kFile, "report x1 daily-2026-12-26 4 kills=4 own_replay\n");
  ScoreOutbox box;
  EXPECT_EQ(box.Load(dir.path()), "");
  ASSERT_EQ(box.Pending().size(), 1u);
  EXPECT_TRUE(box.Pending()[0].replay.empty());
  EXPECT_FALSE(box.Pending()[0].withReplay);
  EXPECT_EQ(box.Pending()[0].score, 4);
}

// A recording whose line never made it to the outbox (the game stopped between
// the two writes), or whose line went without it, is swept at the next start:
// only report-ID.rep names (and their half-written temporaries) that no report
// names, only regular files or links of the outbox's own folder (a link goes,
// never what it points to), and nothing when the outbox could not be read.
TEST(ScoreOutboxOwnReplay, OrphanedRecordingsAreSweptAtStartAndNothingElse) {
  namespace fs = std::filesystem;
  ScratchDir dir, outside;
  const std::string d = dir.path() + "/";
  WriteFile(d + ScoreOutbox::kFile, "report x1 daily-2026-12-26 4 kills=4 own_replay\nreport b2 " + kBoard + " 9\n");
  const std::string target = outside.path() + "/keep.rep";
  WriteFile(target, "not the game's");
  struct Entry {
    std::string name;
    bool swept;
  } entries[] = {
      {"report-x1.rep", false},  // its report waits
      {"report-b2.rep", true},   // its report waits without one: a leftover
      {"report-gone.rep", true},    {"report-x1.rep.tmp-12-3-0badcafe", true},  // half-written
      {"report-a b.rep", false},                                                // not an id the game makes
      {"report-x9.rep.bak", false}, {"best-match.rep", false},
      {"settings.ini", false},      {"notes.rep", false},
      {"report-link.rep", true},  // a link: itself, not its target
  };
  for (const Entry& e : entries)
    if (e.name != "report-link.rep") WriteFile(d + e.name, "x");
  fs::create_symlink(target, d + "report-link.rep");
  fs::create_directory(d + "report-dir.rep");
  fs::create_directory(d + "sub");
  WriteFile(d + "sub/report-deep.rep", "x");

  ScoreOutbox box;
  EXPECT_EQ(box.Load(dir.path()), "");
  for (const Entry& e : entries) EXPECT_EQ(!fs::exists(fs::symlink_status(d + e.name)), e.swept) << e.name;
  EXPECT_EQ(ReadFile(target), "not the game's");
  EXPECT_TRUE(fs::is_directory(d + "report-dir.rep"));
  EXPECT_TRUE(fs::exists(d + "sub/report-deep.rep"));
  ASSERT_EQ(box.Pending().size(), 2u);

  // An outbox that cannot be read may name any of them: nothing goes.
  ScratchDir unread;
  fs::create_directory(unread.path() + "/" + ScoreOutbox::kFile);
  WriteFile(unread.path() + "/report-gone.rep", "x");
  ScoreOutbox other;
  EXPECT_NE(other.Load(unread.path()), "");
  EXPECT_TRUE(fs::exists(unread.path() + "/report-gone.rep"));
}
