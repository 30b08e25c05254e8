/*
 * Exercises the reader of a replay's text header, which fills a struct with the run's settings and
 * the place where the event block starts. Most inputs are a valid header with one part varied, so
 * a refusal can be tied to that part and to its line number. Integer settings stay text in the
 * struct and are converted only when asked for.
 */
#include "common/replay_header.h"

#include <gtest/gtest.h>

namespace common {
namespace {

std::string Head(const std::string& middle, const std::string& block = "abc") {
  return "tallowmoor-replay 1\nbuild 0.1.0\nseed 7\nscene MainScreen\nscreen 640 360\nframes 600\n" + middle +
         "events " + std::to_string(block.size()) + " crc 0000beef\n" + block;
}

TEST(ReplayHeader, ReadsEveryLineAndWhereTheEventsStart) {
  const std::string bytes = Head(
      "fingerprint 0123456789abcdef\nsetting coin=12\nsetting upgrade_hp=-3\n"
      "config app_id=com.x\n");
  ReplayHeader h;
  std::string error;
  ASSERT_TRUE(ReadReplayHeader(bytes, &h, &error)) << error;
  EXPECT_EQ(h.build, "0.1.0");
  EXPECT_EQ(h.seed, 7u);
  EXPECT_EQ(h.scene, "MainScreen");
  EXPECT_EQ(h.screenWidth, 640);
  EXPECT_EQ(h.screenHeight, 360);
  EXPECT_EQ(h.frames, 600u);
  EXPECT_EQ(h.fingerprint, "0123456789abcdef");
  ASSERT_EQ(h.settings.size(), 2u);
  EXPECT_EQ(h.settings[0].key, "coin");
  EXPECT_EQ(h.settings[0].line, 8);
  EXPECT_EQ(h.config.at("app_id"), "com.x");
  EXPECT_EQ(h.eventsCrc, 0xbeefu);
  EXPECT_EQ(h.eventsSize, 3u);
  EXPECT_EQ(bytes.substr(h.eventsAt), "abc");
  // Six fixed lines and four from the middle make the events line the eleventh; the block itself
  // begins after it.
  EXPECT_EQ(h.eventsLine, 11);
  int64_t v = 0;
  EXPECT_TRUE(SettingInt(h, "coin", &v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(SettingInt(h, "upgrade_hp", &v));
  EXPECT_EQ(v, -3);
  EXPECT_FALSE(SettingInt(h, "missing", &v));
}

TEST(ReplayHeader, RefusesWhatIsNotAWholeHeader) {
  struct Case {
    std::string bytes, error;
  };
  const Case cases[] = {
      {"hello\n", "line 1: not a replay (it does not start with 'tallowmoor-replay')"},
      {"tallowmoor-replay 2\n", "line 1: format version 2 is newer than this program reads (1)"},
      {"tallowmoor-replay 0\n", "line 1: a bad format version '0'"},
      {"tallowmoor-replay 1\nbuild 0.1.0\nevents 0 crc 0\n", "line 3: the header misses build, seed, scene or frames"},
      {Head("setting coin\n"), "line 7: a bad setting line"},
      {Head("setting a b=1\n"), "line 7: a bad setting line"},
      {Head("wat 1\n"), "line 7: unexpected 'wat'"},
      {Head("", "abc") + "x", "line 7: the events are 4 bytes, the header says 3 (cut off or joined to something)"},
      {"tallowmoor-replay 1\nbuild 0.1.0", "line 1: cut off before its events"},
      {"", "not a replay"},
  };
  for (const Case& c : cases) {
    ReplayHeader h;
    std::string error;
    EXPECT_FALSE(ReadReplayHeader(c.bytes, &h, &error)) << c.bytes;
    EXPECT_EQ(error, c.error) << c.bytes;
  }
}

TEST(ReplayHeader, SettingIntIsStrict) {
  // The last number is above the 64-bit limit of about 9.22e18, and the lone minus has no digits.
  // A leading plus is refused although a leading minus is accepted.
  for (const std::string v : {"", "1x", "+1", " 1", "99999999999999999999", "-"}) {
    ReplayHeader h;
    h.settings.push_back({"k", v, 1});
    int64_t out = 0;
    EXPECT_FALSE(SettingInt(h, "k", &out)) << v;
  }
}

}  // namespace
}  // namespace common
