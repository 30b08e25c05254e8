// The score outbox file when it was damaged: numbers out of range are bad lines
// like any other, dropped with one log line and the file rewritten without them.
#include <gtest/gtest.h>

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
    ASSERT_TRUE(box.Add({"r" + std::to_string(i), kBoard, static_cast<int64_t>(100 + (i * 37) % 64), {}, false}).Ok());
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
  ASSERT_TRUE(box.Add({"high", kBoard, 500, {}, false}).Ok());
  EXPECT_EQ(box.Pending().size(), ScoreOutbox::kMaxReports);
  EXPECT_TRUE(ids().count("high"));
  EXPECT_FALSE(ids().count("r0")) << "the lowest report should have gone";
  EXPECT_EQ(*scores().begin(), 101);
  EXPECT_EQ(*scores().rbegin(), 500);
  // A new report lower than all: it is the lowest, so it goes, and the rest stay.
  const std::set<std::string> before = ids();
  ASSERT_TRUE(box.Add({"low", kBoard, 3, {}, false}).Ok());
  EXPECT_EQ(ids(), before);
}

}  // namespace
