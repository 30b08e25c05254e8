// Runs of the program in this process over small fixture scenes: frames,
// screenshots, input scripts, the summary, the hooks, and the failures that end
// a run with status 2.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/runner.h"
#include "app/summary.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/ui/ui.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Counts taps in the summary and opens the second scene.
class Door : public Behaviour<Door> {
 public:
  // The count is kept in the run's summary, so it is still there after the scene holding this door
  // has been replaced. A tap that works shows twice in the summary: as door_taps and as a second
  // scene load.
  void Open() {
    app::SummaryOf(World::Current()).Count("door_taps");
    World::Current().LoadScene("Yard");
  }
};

// A camera over a red box, and a button named "door" in the middle of the canvas.
void BuildHall(World& w) {
  GameObject* cam = w.CreateObject("Main Camera");
  // A blue of 0.5 is 127.5 out of 255 and comes out as 128 in the saved picture, which the
  // screenshot test checks near the corner.
  cam->AddComponent<Camera>()->background = {0, 0, 0.5f, 1};
  auto* box = w.CreateObject("box")->AddComponent<SpriteRenderer>();
  box->sprite = Art::RoundedBox(16, 16, 0);
  box->size = {4, 4};
  box->color = {1, 0, 0, 1};
  Door* door = w.CreateObject("doorman")->AddComponent<Door>();
  GameObject* b = w.CreateObject("door");
  b->AddComponent<UIRect>()->size = {100, 100};
  b->AddComponent<Button>()->Bind(door, &Door::Open);
}

// Has no door and no box, just green. The middle of the picture is red in the hall and green here,
// so one pixel tells which scene is showing.
void BuildYard(World& w) { w.CreateObject("Main Camera")->AddComponent<Camera>()->background = {0, 1, 0, 1}; }

// A folder for one test, emptied when made and removed at the end. The process id and test name
// keep tests running side by side apart. Two of these alive in the same test would share one
// folder, and the first to go would delete it for both. It must be made inside a running test,
// because gtest has no current test info outside one.
struct Scratch {
  fs::path dir;
  Scratch() {
    dir = fs::temp_directory_path() / ("tallow_runner_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// A file that cannot be opened gives an empty string, so the caller's search for a field fails and
// no exception is thrown.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The options the tests start from: fixed seed, the hall, and the scratch folder for data. No
// screenshot or summary is asked for; a test sets the paths it wants to look at.
app::Options Headless(const Scratch& s, int frames) {
  app::Options o;
  o.headless = true;
  o.frames = frames;
  o.seed = 7;
  o.seedGiven = true;
  o.dataDir = s.dir.string();
  o.scene = "Hall";
  return o;
}

// Scenes and hooks are handed over before Run(), which needs the scenes to build the first one and
// calls the hooks from the start on. Returns the status of the run.
int RunWithScenes(app::Options o, app::RunHooks hooks = {}) {
  app::Runner r(std::move(o));
  r.SetSceneRegistrar([](World& w) {
    w.RegisterScene("Hall", BuildHall);
    w.RegisterScene("Yard", BuildYard);
  });
  r.AddHooks(std::move(hooks));
  return r.Run();
}

// Reads one pixel of a saved picture; x and y must lie inside it. A picture that does not load
// gives zeros, which fail a check for a bright colour.
SDL_Color PixelOf(const std::string& png, int x, int y) {
  SDL_Surface* s = IMG_Load(png.c_str());
  if (!s) return {0, 0, 0, 0};
  // RGBA32 puts the bytes in memory as r, g, b, a on any byte order, so p[0] is red whatever
  // format the PNG loaded as.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  // The pitch is the length of a row in bytes and can include padding, so it is used in place of
  // width * 4. With a pitch of 5120, pixel (640, 360) starts at 360 * 5120 + 640 * 4 = 1845760.
  const uint8_t* p = static_cast<uint8_t*>(c->pixels) + y * c->pitch + x * 4;
  SDL_Color out{p[0], p[1], p[2], p[3]};
  SDL_FreeSurface(c);
  return out;
}

TEST(Runner, HeadlessRunSavesTheLastFrameAndASummary) {
  Scratch s;
  app::Options o = Headless(s, 30);
  o.screenshot = s / "last.png";
  o.summary = s / "run.json";
  ASSERT_EQ(RunWithScenes(o), 0);
  SDL_Color centre = PixelOf(o.screenshot, 640, 360), edge = PixelOf(o.screenshot, 40, 40);
  EXPECT_EQ(centre.r, 255) << "the red box";
  EXPECT_EQ(edge.b, 128) << "the camera's background";
  const std::string json = Read(o.summary);
  EXPECT_NE(json.find("\"frames\":30,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"sim_seconds\":0.5,"), std::string::npos) << "fixed 1/60 s frames: " << json;
  EXPECT_NE(json.find("\"scene_loads\":1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"seed\":7,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"scene\":\"Hall\""), std::string::npos) << json;
}

TEST(Runner, ScreenshotEveryKFrames) {
  Scratch s;
  app::Options o = Headless(s, 10);
  o.screenshotEvery = 4;
  o.screenshotDir = s / "shots";  // made if missing
  ASSERT_EQ(RunWithScenes(o), 0);
  EXPECT_TRUE(fs::exists(s / "shots/frame_000004.png"));
  EXPECT_TRUE(fs::exists(s / "shots/frame_000008.png"));
  // Of 10 frames, 4 and 8 are multiples of 4. The count of two files shows that neither the start
  // nor the last frame adds a picture.
  EXPECT_EQ(std::distance(fs::directory_iterator(s / "shots"), fs::directory_iterator()), 2);
}

TEST(Runner, ScriptedTapPressesTheButtonAndItsMethodRuns) {
  Scratch s;
  // The unnamed stream closes at the end of this statement, so the script is on disk before the
  // runner opens it. The tap at frame 5 of 12 leaves frames for the yard to load and be drawn.
  std::ofstream(s / "tap.txt") << "# knock\n5 tap door\n";
  app::Options o = Headless(s, 12);
  o.inputFile = s / "tap.txt";
  o.screenshot = s / "after.png";
  o.summary = s / "run.json";
  ASSERT_EQ(RunWithScenes(o), 0);
  const std::string json = Read(o.summary);
  EXPECT_NE(json.find("\"door_taps\":1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"scene_loads\":2,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"scene\":\"Yard\""), std::string::npos) << json;
  EXPECT_EQ(PixelOf(o.screenshot, 640, 360).g, 255) << "the yard is showing";
}

TEST(Runner, HooksSeeTheRunFromStartToExit) {
  Scratch s;
  int starts = 0, before = 0, after = 0, exits = 0;
  // Starts at a number this run cannot reach, so an afterFrame that is not called cannot pass for
  // the expected 5.
  uint64_t lastFrame = 99;
  app::RunHooks h;
  // Finding the door shows that the first scene is already built when this hook runs.
  h.afterStart = [&](World& w) {
    ++starts;
    EXPECT_TRUE(w.Find("door"));
  };
  // Checks the order as well as the count: the frames must come as 0, 1, 2 up to 5, without a gap
  // or a repeat.
  h.beforeFrame = [&](World&, uint64_t n) { EXPECT_EQ(n, uint64_t(before++)); };
  h.afterFrame = [&](World&, uint64_t n) { ++after, lastFrame = n; };
  h.beforeExit = [&](World& w) {
    ++exits;
    // The counter set here is looked for in the summary file, so this hook has to run before the
    // summary is written.
    app::SummaryOf(w).counters["custom"] = 2.5;
  };
  app::Options o = Headless(s, 6);
  o.summary = s / "run.json";
  ASSERT_EQ(RunWithScenes(o, h), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(before, 6);
  EXPECT_EQ(after, 6);
  EXPECT_EQ(lastFrame, 5u);
  EXPECT_EQ(exits, 1);
  EXPECT_NE(Read(o.summary).find("\"custom\":2.5"), std::string::npos);
}

// The browser calls Frame() once per animation frame; it must be the same run as Run().
TEST(Runner, SteppedFrameByFrameItIsTheSameRunAsRun) {
  Scratch s;
  std::ofstream(s / "tap.txt") << "3 tap door\n";
  app::Options o = Headless(s, 8);
  o.inputFile = s / "tap.txt";
  o.summary = s / "whole.json";
  ASSERT_EQ(RunWithScenes(o), 0);

  o.summary = s / "stepped.json";
  // The runner gets a copy of the options, with the summary path changed so that the first run's
  // file stays for the comparison.
  app::Runner r(o);
  r.SetSceneRegistrar([](World& w) {
    w.RegisterScene("Hall", BuildHall);
    w.RegisterScene("Yard", BuildYard);
  });
  // Stepping by hand means Start(), then Frame() until it returns false, then Finish(), which
  // gives the status and writes the summary.
  ASSERT_TRUE(r.Start());
  int calls = 0;
  while (r.Frame()) ++calls;
  EXPECT_EQ(calls, 7) << "the eighth frame runs and says it was the last";
  EXPECT_FALSE(r.Frame()) << "nothing runs once the run is over";
  EXPECT_EQ(r.framesRun(), 8u);
  EXPECT_EQ(r.Finish(), 0);
  EXPECT_EQ(r.world(), nullptr) << "the world is gone after Finish";
  // These two fields depend on how fast the machine is and differ between runs that are otherwise
  // equal. The comma is optional because the last field has none after it.
  std::regex wall("\"(wall_seconds|sim_speed)\":[-0-9.eE+]+,?");
  const std::string whole = Read(s / "whole.json"), stepped = Read(s / "stepped.json");
  EXPECT_NE(stepped.find("\"door_taps\":1"), std::string::npos) << stepped;
  EXPECT_EQ(std::regex_replace(stepped, wall, ""), std::regex_replace(whole, wall, ""));
}

TEST(Runner, ZeroFramesStartsBuildsAndFinishesWithASummary) {
  Scratch s;
  app::Options o = Headless(s, 0);
  o.summary = s / "run.json";
  app::Runner r(o);
  r.SetSceneRegistrar([](World& w) { w.RegisterScene("Hall", BuildHall); });
  // A false from Start() means there is no frame to step, which need not be a failure; the status
  // from Finish() tells the two apart.
  EXPECT_FALSE(r.Start()) << "no frame to run";
  EXPECT_FALSE(r.Frame());
  EXPECT_EQ(r.Finish(), 0);
  EXPECT_NE(Read(o.summary).find("\"frames\":0,"), std::string::npos) << Read(o.summary);
}

// One way to spoil a run: set changes options that would otherwise work, and says is a piece of
// the message that must come out.
struct Failure {
  const char* what;
  std::function<void(app::Options&, const Scratch&)> set;
  const char* says;
};

TEST(Runner, BadInputEndsTheRunWithStatusTwoAndOneLine) {
  const Failure cases[] = {
      {"missing scene", [](app::Options& o, const Scratch&) { o.scene = "Cellar"; }, "no scene named 'Cellar'"},
      {"bad script line",
       [](app::Options& o, const Scratch& s) {
         // The first line is valid and the second is not, so the message has to give the number of
         // the line at fault.
         std::ofstream(s / "bad.txt") << "1 down 5 5\n2 fly\n";
         o.inputFile = s / "bad.txt";
       },
       "bad.txt:2:"},
      {"missing script", [](app::Options& o, const Scratch& s) { o.inputFile = s / "none.txt"; }, "none.txt"},
      {"screenshot folder missing", [](app::Options& o, const Scratch& s) { o.screenshot = s / "no/dir/x.png"; },
       "does not exist"},
  };
  for (const Failure& c : cases) {
    // Made anew for each case, which empties the folder, so no case finds the files of the one
    // before.
    Scratch s;
    app::Options o = Headless(s, 3);
    c.set(o, s);
    ::testing::internal::CaptureStderr();
    int status = RunWithScenes(o);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << c.what;
    EXPECT_NE(err.find("tallowmoor: "), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
  }
}

TEST(Summary, JsonEscapesNamesAndHasNoNonNumbers) {
  app::RunSummary s;
  s.frames = 3;
  s.scene = "Main \"Screen\"\n";
  s.counters["a\\b"] = 1;
  // JSON has no way to write NaN, so the value comes out as null and the line can still be parsed.
  s.counters["nan"] = std::nan("");
  s.counters["third"] = 1.0 / 3;
  EXPECT_EQ(s.ToJson(),
            "{\"frames\":3,\"sim_seconds\":0,\"wall_seconds\":0,\"sim_speed\":0,\"scene_loads\":0,\"seed\":0,"
            "\"scene\":\"Main \\\"Screen\\\"\\n\",\"a\\\\b\":1,\"nan\":null,\"third\":0.333333}");
  // A name that is not UTF-8 still gives a JSON line a parser takes; a summed
  // time a hair off a whole number is written whole, as it reads.
  s.scene = "Hall\xff";
  // Numbers are written with six significant digits: 1.0 / 3 gives 0.333333 above, and this gives
  // 600.
  s.sim_seconds = 600.0000153;
  // The counter has the name of a fixed field. It is left out, so "frames" appears once, with the
  // 3 set above and not this 5.
  s.counters = {{"frames", 5}};
  EXPECT_EQ(s.ToJson(),
            "{\"frames\":3,\"sim_seconds\":600,\"wall_seconds\":0,\"sim_speed\":0,\"scene_loads\":0,\"seed\":0,"
            "\"scene\":\"Hall\xEF\xBF\xBD\"}")
      << "a counter cannot stand in for a fixed field";
}

}  // namespace
