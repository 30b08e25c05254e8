// The daily duel as a player starts it: the menu's daily button replaces the run
// with the day's duel (its seed, the fixed start, recorded from its first frame,
// the day named in the replay), and "today" comes from --today, TALLOW_TODAY or
// the clock.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/daily.h"
#include "common/replay_header.h"
#include "launch.h"
#include "support/scratch_dir.h"

namespace {

common::ReplayHeader Header(const std::string& path) {
  common::ReplayHeader h;
  std::string why;
  EXPECT_TRUE(common::ReadReplayHeader(testsupport::ReadFile(path), &h, &why)) << why;
  return h;
}

int64_t Counter(const std::string& json, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\":(-?[0-9]+)");
  return std::regex_search(json, m, re) ? std::stoll(m[1]) : -1;
}

std::string Fingerprint(const std::string& json) {
  std::smatch m;
  return std::regex_search(json, m, std::regex("\"fingerprint\":\"([0-9a-f]+)\"")) ? m[1].str() : "";
}

TEST(DailyRun, TheMenusDailyButtonStartsTheDaysDuelInARunOfItsOwn) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  const std::string data = dir / "data";
  std::filesystem::create_directories(data);
  testsupport::WriteFile(data + "/settings.ini",
                         "coin=30\ndamagePoint=4\nhpPoint=6\nplayerArrowSet=2\nscoreBest=30\nstaminaPoint=3\n");
  // Before the built-in archer's first draw (its reaction takes at least 21 frames).
  testsupport::WriteFile(dir / "tap.txt", "8 tap dailyButton\n");
  const launch::Result tapped =
      launch::Run(launch::Program(), "--headless --autoplay --seed 1 --today 2026-12-26 --frames 1500 --data-dir " +
                                         data + " --input " + (dir / "tap.txt") + " --record " + (dir / "tapped.rep") +
                                         " --summary " + (dir / "tapped.json"));
  ASSERT_EQ(tapped.status, 0) << tapped.err;
  const common::ReplayHeader h = Header(dir / "tapped.rep");
  EXPECT_EQ(h.seed, common::DailySeed({2026, 12, 26}));
  EXPECT_EQ(h.seed, 59627161u);
  ASSERT_EQ(h.config.count("daily"), 1u);
  EXPECT_EQ(h.config.at("daily"), "2026-12-26");
  EXPECT_TRUE(h.settings.empty()) << h.settings.front().key;  // the fixed start: nothing bought
  // The recording is the daily duel's alone, from its first frame.
  ASSERT_GT(h.frames, 1000u);
  EXPECT_LT(h.frames, 1500u);
  const std::string summary = testsupport::ReadFile(dir / "tapped.json");
  EXPECT_EQ(Counter(summary, "seed"), 59627161);

  // The same duel as one started with --daily, and its replay plays it again.
  const launch::Result direct =
      launch::Run(launch::Program(), "--headless --autoplay --no-save --daily --today 2026-12-26 --frames " +
                                         std::to_string(h.frames) + " --summary " + (dir / "direct.json"));
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(Fingerprint(testsupport::ReadFile(dir / "direct.json")), h.fingerprint);
  const launch::Result replayed = launch::Run(
      launch::Program(), "--headless --replay " + (dir / "tapped.rep") + " --summary " + (dir / "replayed.json"));
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(Counter(testsupport::ReadFile(dir / "replayed.json"), "replay_match"), 1);
  // The world before it (the player's game up to the tap) is a recording of its
  // own beside it, said in one line, and replays too.
  const common::ReplayHeader before = Header(dir / "tapped-1.rep");
  EXPECT_EQ(before.seed, 1u);
  EXPECT_EQ(before.config.count("daily"), 0u);
  EXPECT_EQ(before.frames, 10u) << "the tap at frame 8 is released in frame 9 (the tenth); the switch follows it";
  EXPECT_NE(tapped.err.find("tapped-1.rep"), std::string::npos) << tapped.err;
  const launch::Result first = launch::Run(
      launch::Program(), "--headless --replay " + (dir / "tapped-1.rep") + " --summary " + (dir / "first.json"));
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Counter(testsupport::ReadFile(dir / "first.json"), "replay_match"), 1) << first.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "tapped-2.rep"));

  // The player's own progress: what was bought stays, the best is untouched, the coins are added.
  const std::string after = "\n" + testsupport::ReadFile(data + "/settings.ini");
  EXPECT_NE(after.find("\nhpPoint=6\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\nscoreBest=30\n"), std::string::npos) << after;
  const int64_t coins = Counter(summary, "coins");
  EXPECT_NE(after.find("\ncoin=" + std::to_string(30 + coins) + "\n"), std::string::npos) << coins << after;
}

TEST(DailyRun, TodayComesFromTheFlagThenTheVariableThenTheClock) {
  NEED_PROGRAM("tallowmoor");
  testsupport::ScratchDir dir;
  struct Case {
    std::string env, flag;
    uint64_t seed;
  };
  const Case cases[] = {
      {"", "--today 2027-01-01", common::DailySeed({2027, 1, 1})},
      {"TALLOW_TODAY=2026-12-27", "", common::DailySeed({2026, 12, 27})},
      {"TALLOW_TODAY=2026-12-27", "--today 2026-12-26", common::DailySeed({2026, 12, 26})},
  };
  for (const Case& c : cases) {
    const std::string rep = dir / "today.rep";
    const launch::Result r = launch::Run((c.env.empty() ? "" : "env " + c.env + " ") + launch::Program(),
                                         "--headless --no-save --daily --frames 2 " + c.flag + " --record " + rep);
    ASSERT_EQ(r.status, 0) << c.env << " " << c.flag << ": " << r.err;
    EXPECT_EQ(Header(rep).seed, c.seed) << c.env << " " << c.flag;
  }
  // A day that is not one: the flag is refused, the variable said and the clock's day taken.
  const launch::Result bad = launch::Run(launch::Program(), "--headless --daily --today 2026-02-30");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(launch::Lines(bad.err), 1) << bad.err;
  EXPECT_NE(bad.err.find("2026-02-30"), std::string::npos) << bad.err;
  const launch::Result env = launch::Run("env TALLOW_TODAY=yesterday " + launch::Program(),
                                         "--headless --no-save --daily --frames 2 --record " + (dir / "clock.rep"));
  EXPECT_EQ(env.status, 0) << env.err;
  EXPECT_NE(env.err.find("TALLOW_TODAY"), std::string::npos) << env.err;
  common::Day day;
  ASSERT_TRUE(common::ParseDailyBoard("daily-" + Header(dir / "clock.rep").config["daily"], &day));
  EXPECT_EQ(Header(dir / "clock.rep").seed, common::DailySeed(day));
  // A replay plays the run it recorded: no daily duel over it.
  const launch::Result both = launch::Run(launch::Program(), "--headless --daily --replay " + (dir / "today.rep"));
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--daily"), std::string::npos) << both.err;
}

}  // namespace
