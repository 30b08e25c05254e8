/*
 * Pins the calendar arithmetic behind the daily boards. Unix times become UTC days and back, board
 * names parse into days and print again, and the day alone determines the seed. The seed test
 * steps through dates with the same conversions.
 */
#include "common/daily.h"

#include <gtest/gtest.h>

#include <set>

namespace common {
namespace {

TEST(Daily, DaysAndUnixTimesAgreeAcrossMonthYearAndLeapDays) {
  struct Case {
    int64_t seconds;
    Day day;
  };
  const Case cases[] = {
      {0, {1970, 1, 1}},
      {86399, {1970, 1, 1}},
      {86400, {1970, 1, 2}},
      {951782400, {2000, 2, 29}},        // a leap day of a year divisible by 400
      {1798243200, {2026, 12, 26}},      // 2026-12-26T00:00:00Z
      {1798329599, {2026, 12, 26}},      // its last second
      {1798761600 - 1, {2026, 12, 31}},  // the year's last second
      {1798761600, {2027, 1, 1}},
      {-1, {1969, 12, 31}},
  };
  for (const Case& c : cases) {
    const Day d = DayOfUnixTime(c.seconds);
    EXPECT_EQ(DayText(d), DayText(c.day)) << c.seconds;
    // These two bounds place the time inside the day's 86400 seconds, end excluded. For -1 the day
    // starts at -86400, so rounding toward zero instead of down would pick the wrong day.
    EXPECT_LE(DayStart(c.day), c.seconds);
    EXPECT_GT(DayStart(c.day) + 86400, c.seconds);
  }
}

TEST(Daily, BoardNamesAreRealDaysOnly) {
  struct Case {
    const char* board;
    bool ok;
  };
  // 2100 divides by 100 but not by 400, so it has no 29 February. 1999-12-31 is a real day and is
  // still refused: the years have a lower limit.
  const Case cases[] = {
      {"daily-2026-12-26", true},
      {"daily-2024-02-29", true},
      {"daily-2000-02-29", true},
      {"daily-2100-02-29", false},
      {"daily-2026-02-29", false},
      {"daily-2026-13-01", false},
      {"daily-2026-00-10", false},
      {"daily-2026-04-31", false},
      {"daily-2026-12-00", false},
      {"daily-1999-12-31", false},
      {"daily-2026-12-26x", false},
      {"daily-2026-1-26", false},
      {"daily-2026_12_26", false},
      {"Daily-2026-12-26", false},
      {"xdaily-2026-12-26", false},
      {"daily-+026-12-26", false},
      {"daily-", false},
      {"CgkIlocal000EAIQAQ", false},
  };
  for (const Case& c : cases) {
    Day d;
    EXPECT_EQ(ParseDailyBoard(c.board, &d), c.ok) << c.board;
    if (c.ok) {
      EXPECT_EQ(DailyBoard(d), c.board);
    }
  }
}

TEST(Daily, TheSeedOfADayIsFixedAndDiffersFromItsNeighbours) {
  // Pinned: every player's game and the service derive exactly these.
  EXPECT_EQ(DailySeed({2026, 12, 26}), 59627161u);
  EXPECT_EQ(DailySeed({2026, 12, 27}), 1207986669u);
  EXPECT_EQ(DailySeed({2027, 1, 1}), 1198404217u);
  EXPECT_EQ(DailySeed({2026, 12, 26}), DailySeed(DayOfUnixTime(1798243200 + 3600)));
  std::set<uint64_t> seen;
  Day d{2026, 1, 1};
  // 2026 and 2027 have 365 days each, so 730 steps cover both, and the set reaches that size only
  // if no seed repeats.
  for (int i = 0; i < 730; ++i) {
    const uint64_t s = DailySeed(DayOfUnixTime(DayStart(d) + int64_t{86400} * i));
    EXPECT_GT(s, 0u);
    EXPECT_LT(s, uint64_t{1} << 31);
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 730u);
}

}  // namespace
}  // namespace common
