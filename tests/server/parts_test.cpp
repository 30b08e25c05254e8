// The server's pure pieces: token buckets, display names, ids.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/daily.h"
#include "server/checks.h"
#include "server/crypto.h"
#include "server/rate_limit.h"
#include "server/service.h"
#include "server/start_rule.h"
#include "server/verifier.h"

namespace server {
namespace {

TEST(ServerParts, ADailyBoardTakesReportsFromItsStartTo36HoursAfterItsEnd) {
  const common::Day day{2026, 12, 26};
  const int64_t start = common::DayStart(day), grace = 36 * 3600, skew = 15 * 60;
  struct Case {
    int64_t now;
    DayWindow window;
  } cases[] = {
      {start - skew - 1, DayWindow::kNotStarted},  // a clock more than 15 minutes ahead
      {start - skew, DayWindow::kOpen},
      {start, DayWindow::kOpen},
      {start + 86400 - 1, DayWindow::kOpen},
      {start + 86400 + grace - 1, DayWindow::kOpen},  // the outbox's last chance
      {start + 86400 + grace, DayWindow::kOver},
      {start + 10 * 86400, DayWindow::kOver},
      {start - 86400, DayWindow::kNotStarted},
  };
  for (const Case& c : cases) EXPECT_EQ(DailyWindow(day, c.now, grace, skew), c.window) << c.now - start;
}

// Old days' kept replays go after the retention, never while the day's board
// still takes reports.
TEST(ServerParts, KeptDailyReplaysStayForTheirDaysAndWhileTheirBoardIsOpen) {
  const int64_t noon = common::DayStart({2026, 12, 26}) + 12 * 3600, grace = 36 * 3600;
  struct Case {
    int64_t now;
    int days;
    const char* firstKept;
  } cases[] = {
      {noon, 30, "daily-2026-11-26"},
      {noon, 1, "daily-2026-12-24"},  // 36 h after the 24th's end is still ahead: it stays
      {noon, 0, "daily-2026-12-24"},
      {noon, 2, "daily-2026-12-24"},
      {noon, 3, "daily-2026-12-23"},
      {common::DayStart({2027, 1, 1}), 30, "daily-2026-12-02"},
      {common::DayStart({2024, 3, 30}), 30, "daily-2024-02-29"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstKeptDailyBoard(c.now, c.days, grace), c.firstKept) << c.days << " days at " << c.now;
  // A day later the 24th's board is closed (its last report came 36 h after its end): its replays may go.
  EXPECT_EQ(FirstKeptDailyBoard(common::DayStart({2026, 12, 27}) + 12 * 3600, 1, grace), "daily-2026-12-25");
}

TEST(ServerParts, TokenBucketRefillsAtItsRateUpToItsBurst) {
  RateLimiter limit(2, 3);  // 2 a second, burst 3
  struct Step {
    double at;
    int wait;  // 0 allowed, else the Retry-After
  } steps[] = {{0, 0}, {0, 0}, {0, 0}, {0, 1}, {0.2, 1}, {0.5, 0}, {0.5, 1}, {10, 0}, {10, 0}, {10, 0}, {10, 1}};
  for (const Step& s : steps) EXPECT_EQ(limit.TakeAt("a", s.at), s.wait) << "at " << s.at;
  EXPECT_EQ(limit.TakeAt("b", 10), 0);  // keys are separate
  RateLimiter slow(0.1, 1);
  EXPECT_EQ(slow.TakeAt("a", 0), 0);
  EXPECT_EQ(slow.TakeAt("a", 0), 10);
  RateLimiter off(0, 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(off.TakeAt("a", 0), 0);
}

TEST(ServerParts, TheKeyTableStaysBounded) {
  RateLimiter limit(1, 1, 100);
  size_t most = 0;
  for (int i = 0; i < 10000; ++i) {
    limit.TakeAt("addr" + std::to_string(i), i * 0.001);
    most = std::max(most, limit.keys());
  }
  EXPECT_LE(most, 100u);
  EXPECT_GE(most, 50u);  // the table is used, not cleared at every new key
  // Keys whose bucket is full again go first; busy ones stay.
  RateLimiter mixed(1, 2, 10);
  for (int i = 0; i < 5; ++i) mixed.TakeAt("old" + std::to_string(i), 0);
  for (int i = 0; i < 5; ++i) mixed.TakeAt("new" + std::to_string(i), 1.9);
  mixed.TakeAt("one more", 1.9);  // the table is full: the old keys, refilled by now, are forgotten
  EXPECT_EQ(mixed.keys(), 6u);
  EXPECT_EQ(mixed.WaitingAt("new0", 1.9), 0);
  EXPECT_EQ(mixed.TakeAt("new0", 1.9), 0);
  EXPECT_EQ(mixed.TakeAt("new0", 1.9), 1);  // its own bucket, kept across the sweep
  // Still working, and a busy key keeps its empty bucket across a sweep of idle ones.
  EXPECT_EQ(limit.TakeAt("busy", 20), 0);
  EXPECT_EQ(limit.TakeAt("busy", 20), 1);
}

TEST(ServerParts, DisplayNames) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"Ann", true},
      {"Zoë ✓", true},
      {std::string(24, 'W'), true},
      {std::string(25, 'W'), false},
      {"", false},
      {"tab\there", false},
      {"esc\x1b[2J", false},
      {"del\x7f", false},
      {"\xc2\x85next", false},  // C1 control
      {"ab\xc3", false},        // cut sequence
      {"\xc0\xaf", false},      // overlong
      {"\xed\xa0\x80", false},  // surrogate
      {"日本語の名前", true},
      // Names that show nothing or reorder the board around them.
      {" ", false},
      {"\xe2\x80\x8b\xe2\x80\x8b", false},  // U+200B zero-width spaces
      {"\xef\xbb\xbf", false},              // U+FEFF
      {"\xe3\x80\x80\xc2\xa0", false},      // ideographic and no-break spaces
      {"Ann\xe2\x80\xae", false},           // U+202E right-to-left override
      {"\xe2\x81\xa6"
       "Bo\xe2\x81\xa9",
       false},                               // an isolate
      {"Ann\xf3\xa0\x81\x81", false},        // a tag character
      {"\xcc\x81\xcc\x81", false},           // marks on nothing
      {"a\xcc\x81\xcc\x81", true},           // two marks on a letter
      {"a\xcc\x81\xcc\x81\xcc\x81", false},  // a stack of three
      {"Ann \xe2\x80\x8b", true},            // an invisible beside a visible name
      {std::string(24 * 3, 'x').replace(0, 72, "漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDisplayName(c.name), c.ok) << c.name;
}

TEST(ServerParts, SecretsAndReplaySanitizing) {
  EXPECT_EQ(RandomHex(32).size(), 64u);
  EXPECT_NE(RandomHex(16), RandomHex(16));
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(ConstantTimeEquals("abcd", "abcd"));
  EXPECT_FALSE(ConstantTimeEquals("abcd", "abce"));
  EXPECT_FALSE(ConstantTimeEquals("abc", "abcd"));
  EXPECT_EQ(Verifier::Sanitized("tallowmoor-replay 1\nconfig games_service_url=http://10.0.0.1/\nconfig app_id=x\n"
                                "events 3 crc 0\nabc"),
            "tallowmoor-replay 1\nconfig app_id=x\nevents 3 crc 0\nabc");
}

TEST(ServerParts, AStartIsWorthItsCoinsAndTheShopPricesOfItsLevels) {
  // Level n of a line costs base x n: hp (3) to level 2 is 3 + 6, helmet (15) to 1 is 15.
  EXPECT_EQ(WealthOf(4, {{"hpPoint", 2}, {"helmetPoint", 1}}), 4 + 9 + 15);
  EXPECT_EQ(WealthOf(0, {{"massPoint", 11}}), -1);  // past the top of the line
  EXPECT_EQ(WealthOf(0, {{"hpPoint", -1}}), -1);
  auto header = [](std::vector<std::pair<std::string, std::string>> settings) {
    common::ReplayHeader h;
    for (auto& [k, v] : settings) h.settings.push_back({k, v, 1});
    return h;
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    StartRule rule;
    int64_t earned, verifiedBest;
    bool ok;
    int64_t wealth;
  } cases[] = {
      {{}, StartRule::kEarned, 0, 0, true, 0},
      {{{"coin", "12"}}, StartRule::kEarned, 12, 0, true, 12},
      {{{"coin", "13"}}, StartRule::kEarned, 12, 0, false, 13},
      {{{"coin", "3"}, {"hpPoint", "2"}}, StartRule::kEarned, 12, 0, true, 12},
      {{{"coin", "4"}, {"hpPoint", "2"}}, StartRule::kEarned, 12, 0, false, 13},
      {{{"playerArrowSet", "1"}, {"scoreBest", "20"}}, StartRule::kEarned, 0, 20, true, 0},
      {{{"playerArrowSet", "1"}, {"scoreBest", "20"}}, StartRule::kEarned, 0, 19, false, 0},
      {{{"playerArrowSet", "1"}, {"scoreBest", "19"}}, StartRule::kEarned, 0, 30, false, 0},
      {{{"helpOnOff", "1"}}, StartRule::kFixed, 0, 0, true, 0},
      {{{"coin", "1"}}, StartRule::kFixed, 100, 0, false, 1},
      {{{"coin", "x"}}, StartRule::kEarned, 100, 0, false, 0},
      {{{"mystery", "1"}}, StartRule::kEarned, 100, 0, false, 0},
  };
  for (const Case& k : cases) {
    const Start st = CheckStart(header(k.settings), k.rule, k.earned, k.verifiedBest);
    const std::string what = k.settings.empty() ? "fresh" : k.settings[0].first + "=" + k.settings[0].second;
    EXPECT_EQ(st.error.empty(), k.ok) << what << ": " << st.error;
    if (st.wealth >= 0 && k.ok) EXPECT_EQ(st.wealth, k.wealth) << what;
  }
}

}  // namespace
}  // namespace server
