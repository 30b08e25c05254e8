// The replay file and the recording and playing of input inside the program:
// every kind of event survives the file bit for bit, damage is found, and a
// recorded run over a fixture scene plays back to the same summary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>

#include "app/replay.h"
#include "app/runner.h"
#include "app/summary.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "launch.h"
#include "support/scratch_dir.h"

using namespace eng;
using app::Replay;
using app::ReplayEvent;

namespace {

// Builds the replay the file tests start from, with events in frame order. The last two sit at
// frame 499 and frames is 500: events count frames from 0, so 499 is the highest one allowed, and
// a test below lowers frames by one to break that. The screen size is left at its default, which
// the damage cases expect to find in the file as "screen 1280 720".
Replay Sample() {
  Replay r;
  r.build = "0.1.0";
  // The largest unsigned 64-bit value, 2^64 - 1: a seed read back as a signed number or through a
  // double would not come out the same.
  r.seed = 18446744073709551615ull;
  r.scene = "MainScreen";
  r.frames = 500;
  r.fingerprint = "0123456789abcdef";
  r.settings = {{"coin", 12}, {"score_best", -3}};
  // The second value holds both an '=' and a space, so a reader has to split the line at the first
  // '=' and keep the rest as it is.
  r.config = {{"app_id", "com.example.x"}, {"store_host", "a=b c"}};
  using K = ReplayEvent::Kind;
  r.events = {
      {K::FrameTime, 1, {}, 167},
      {K::Move, 1, {640.5f, 360.25f}, 0},
      {K::Down, 1, {640.5f, 360.25f}, 0},
      {K::Move, 2, {600.0625f, 380.f}, 0},
      {K::Move, 2, {0.1f, -3.3f}, 0},  // not a whole sixteenth: kept as raw floats
      {K::Move, 3, {1279.9375f, 719.9375f}, 0},
      {K::Up, 3, {}, 0},
      {K::Key, 3, {}, 27},
      {K::FocusLost, 3, {}, 0},
      {K::FrameTime, 40, {}, 150},
      {K::Down, 499, {-20.f, 5000.f}, 2},  // off screen, another button
      {K::Key, 499, {}, -5},
  };
  return r;
}

TEST(ReplayFile, EveryKindOfEventRoundTripsExactly) {
  const Replay in = Sample();
  const std::string bytes = app::EncodeReplay(in);
  Replay out;
  std::string why;
  ASSERT_TRUE(app::DecodeReplay(bytes, &out, &why)) << why;
  EXPECT_EQ(out.build, in.build);
  EXPECT_EQ(out.seed, in.seed);
  EXPECT_EQ(out.scene, in.scene);
  EXPECT_EQ(out.frames, in.frames);
  EXPECT_EQ(out.fingerprint, in.fingerprint);
  EXPECT_EQ(out.settings, in.settings);
  EXPECT_EQ(out.config, in.config);
  ASSERT_EQ(out.events.size(), in.events.size());
  for (size_t i = 0; i < in.events.size(); ++i) {
    EXPECT_TRUE(out.events[i] == in.events[i]) << "event " << i;
    // Comparing memory is stricter than comparing floats, where 0 and -0 count as equal; a replay
    // needs the very same bits.
    EXPECT_EQ(std::memcmp(&out.events[i].point, &in.events[i].point, sizeof(Vec2)), 0) << "bits of event " << i;
  }
  // Encoding the decoded replay also covers what is in the file but not compared above, such as
  // the screen size.
  EXPECT_EQ(app::EncodeReplay(out), bytes) << "decoding and encoding again changes nothing";
}

// The first loop damages the event bytes, the second the text lines of the header.
TEST(ReplayFile, EveryDamagedByteOfTheEventsIsFound) {
  const std::string good = app::EncodeReplay(Sample());
  // The inner find lands on the newline before "events", the + 1 steps over it, the outer find
  // reaches the end of that line, and the last + 1 gives the first event byte.
  const size_t body = good.find('\n', good.find("\nevents ") + 1) + 1;
  for (size_t i = body; i < good.size(); ++i) {
    std::string bad = good;
    // One bit is flipped in a fresh copy each time. The reason must name the checksum even where
    // the changed byte would also make an event unreadable.
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    Replay out;
    std::string why;
    EXPECT_FALSE(app::DecodeReplay(bad, &out, &why)) << "byte " << i;
    EXPECT_NE(why.find("checksum"), std::string::npos) << why;
  }
  struct Case {
    const char* what;
    std::string from, to;
    const char* says;
  } cases[] = {
      {"no build", "build 0.1.0\n", "", "misses"},
      {"bad setting", "setting coin=12", "setting coin=twelve", "bad setting"},
      {"bad key", "setting coin=12", "setting c oin=12", "bad setting"},
      {"unknown line", "scene MainScreen\n", "scene MainScreen\nweather rain\n", "unexpected 'weather'"},
      {"bad screen", "screen 1280 720", "screen 0 720", "screen size"},
      {"short events", "events ", "events 1", "bytes"},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    const size_t at = bad.find(c.from);
    // A text that is not in the file would make the replace below throw, so a change to Sample()
    // or to the format shows up here with the name of the case.
    ASSERT_NE(at, std::string::npos) << c.what;
    bad.replace(at, c.from.size(), c.to);
    Replay out;
    std::string why;
    EXPECT_FALSE(app::DecodeReplay(bad, &out, &why)) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
  }
}

TEST(ReplayFile, EventsAfterTheLastFrameAreRefused) {
  Replay r = Sample();
  // The replay is encoded anew, so its checksum fits its events and the refusal has to come from
  // comparing frames: with 499 frames the last one is 498.
  r.frames = 499;  // the last events sit at frame 499
  Replay out;
  std::string why;
  EXPECT_FALSE(app::DecodeReplay(app::EncodeReplay(r), &out, &why));
  EXPECT_NE(why.find("after the last frame"), std::string::npos) << why;
}

// A door button: each press counts in the summary; the settings count the visits.
class Door : public Behaviour<Door> {
 public:
  void Open() {
    app::SummaryOf(World::Current()).Count("door_taps");
    Settings::SetInt("visits", Settings::GetInt("visits") + 1);
    // Copies the stored number into the summary, so that comparing two summaries also compares the
    // settings each run started from.
    app::SummaryOf(World::Current()).counters["visits"] = Settings::GetInt("visits");
  }
};

void BuildHall(World& w) {
  w.CreateObject("Main Camera")->AddComponent<Camera>();
  Door* door = w.CreateObject("doorman")->AddComponent<Door>();
  GameObject* b = w.CreateObject("door");
  b->AddComponent<UIRect>()->size = {100, 100};
  b->AddComponent<Button>()->Bind(door, &Door::Open);
}

// Returns the status of the run. The scene is registered before Run(), which looks it up by the
// name in the options.
int RunHall(app::Options o) {
  app::Runner r(std::move(o));
  r.SetSceneRegistrar([](World& w) { w.RegisterScene("Hall", BuildHall); });
  return r.Run();
}

TEST(ReplayRunner, ScriptedTapsAndSettingsPlayBackFromTheRecording) {
  testsupport::ScratchDir dir;
  // The player's store already holds 4 visits; the recording starts from them.
  testsupport::WriteFile(dir / "settings.ini", "visits=4\n");
  // The press at frame 13 has no release of its own; the lost focus at 14 has to supply it. It
  // also lands away from the door, so the summary counts 2 door taps from 3 presses.
  testsupport::WriteFile(dir / "taps.txt",
                         "2 tap door\n6 move 10 10\n9 tap door\n12 key back\n13 down 5 5\n14 focus lost\n");
  app::Options o;
  o.headless = true;
  o.frames = 20;
  o.seed = 3;
  o.seedGiven = true;
  o.scene = "Hall";
  o.dataDir = dir.path();
  o.inputFile = dir / "taps.txt";
  o.recordFile = dir / "hall.rep";
  o.summary = dir / "rec.json";
  ASSERT_EQ(RunHall(o), 0);
  const std::string rec = testsupport::ReadFile(dir / "rec.json");
  EXPECT_NE(rec.find("\"door_taps\":2"), std::string::npos) << rec;
  EXPECT_NE(rec.find("\"visits\":6"), std::string::npos) << rec;

  Replay file;
  std::string why;
  ASSERT_TRUE(app::LoadReplay(dir / "hall.rep", &file, &why)) << why;
  // The run starts at 4 and ends at 6. Had the recording kept the 6, its replay would end at 8.
  EXPECT_EQ(file.settings.at("visits"), 4) << "the settings as the run started";
  EXPECT_EQ(file.frames, 20u);
  EXPECT_EQ(file.seed, 3u);
  int downs = 0, ups = 0, keys = 0, focus = 0;
  for (const ReplayEvent& e : file.events) {
    downs += e.kind == ReplayEvent::Kind::Down;
    ups += e.kind == ReplayEvent::Kind::Up;
    keys += e.kind == ReplayEvent::Kind::Key;
    focus += e.kind == ReplayEvent::Kind::FocusLost;
  }
  EXPECT_EQ(downs, 3);
  EXPECT_EQ(ups, 3) << "two taps let go, and the focus loss lets go of the last press";
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(focus, 1);
  // And each at the frame and the point the script gave it.
  auto framesOf = [&](ReplayEvent::Kind kind) {
    std::vector<uint64_t> at;
    for (const ReplayEvent& e : file.events)
      if (e.kind == kind) at.push_back(e.frame);
    return at;
  };
  EXPECT_EQ(framesOf(ReplayEvent::Kind::Down), (std::vector<uint64_t>{2, 9, 13}));
  EXPECT_EQ(framesOf(ReplayEvent::Kind::Key), std::vector<uint64_t>{12});
  EXPECT_EQ(framesOf(ReplayEvent::Kind::FocusLost), std::vector<uint64_t>{14});
  // Comparing floats exactly is fine here: whole numbers like 5 and 10 have exact float values,
  // and the file keeps points bit for bit.
  auto has = [&](ReplayEvent::Kind kind, uint64_t frame, Vec2 point) {
    for (const ReplayEvent& e : file.events)
      if (e.kind == kind && e.frame == frame && e.point.x == point.x && e.point.y == point.y) return true;
    return false;
  };
  EXPECT_TRUE(has(ReplayEvent::Kind::Move, 6, {10, 10})) << "the script's move, where it went";
  EXPECT_TRUE(has(ReplayEvent::Kind::Down, 13, {5, 5})) << "the script's press, where it went";

  // Played back with no script and no data folder: the same run, and the
  // player's settings file is left as the recording run left it.
  const std::string settingsAfter = testsupport::ReadFile(dir / "settings.ini");
  app::Options p;
  p.headless = true;
  p.replayFile = dir / "hall.rep";
  // This folder's store now says 6 visits. The replay must start from the 4 in the recording to
  // reach 6 again. Frames, seed and scene are not set here either; they too come from the
  // recording.
  p.dataDir = dir.path();
  p.summary = dir / "play.json";
  ASSERT_EQ(RunHall(p), 0);
  const std::string play = testsupport::ReadFile(dir / "play.json");
  EXPECT_NE(play.find(",\"replay_match\":1"), std::string::npos) << play;
  // Once the wall clock fields and replay_match are taken out, the two summaries must be the same
  // text, so a difference in any other field fails too.
  EXPECT_EQ(std::regex_replace(launch::WithoutWallClock(play), std::regex(",\"replay_match\":1"), ""),
            launch::WithoutWallClock(rec));
  EXPECT_EQ(testsupport::ReadFile(dir / "settings.ini"), settingsAfter) << "a replay saves nothing";
}

}  // namespace
