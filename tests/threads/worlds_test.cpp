// Several worlds at once, one per thread: each an autoplayed duel of its own seed,
// built from the same modules, scenes and hooks as the program's headless run.
// Nothing mutable is shared, so each gives exactly the summary that a separate
// run of the program gives. CI also runs this under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/fingerprint.h"
#include "app/game_hooks.h"
#include "app/summary.h"
#include "engine/audio/audio_module.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/render/render_module.h"
#include "engine/services/screen_overlay.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "scenes/scenes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 6000;  // long enough for kills, a death and its reload
constexpr float kFrame = 1.f / 60.f;

std::string Program() {
  const char* dir = std::getenv("TALLOW_BINARY_DIR");
  std::string p = dir ? std::string(dir) + "/tallowmoor" : "";
  return !p.empty() && access(p.c_str(), X_OK) == 0 ? p : "";
}

// The summary without the wall clock and the speed measured by it.
std::string Timeless(const std::string& json) {
  static const std::regex wall("\"(wall_seconds|sim_speed)\":[-0-9.eE+]+,?");
  std::string s = std::regex_replace(json, wall, "");
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string ProgramSummary(uint64_t seed) {
  const fs::path out =
      fs::temp_directory_path() / ("tallow_worlds_" + std::to_string(getpid()) + "_" + std::to_string(seed) + ".json");
  const std::string cmd = Program() + " --headless --autoplay --frames " + std::to_string(kFrames) + " --seed " +
                          std::to_string(seed) + " --summary " + out.string() + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  fs::remove(out);
  return Timeless(s.str());
}

// One headless autoplayed duel in a world of its own, on the calling thread, as
// the program runs it: the same modules in the same order, the game's scenes and
// run hooks, frames of 1/60 s.
std::string DuelInThisThread(uint64_t seed) {
  app::Options options;
  options.headless = true;
  options.autoplay = true;
  options.frames = kFrames;
  options.seed = seed;
  options.seedGiven = true;
  eng::Random::Seed(seed);  // before the world, as the program does: the world starts from it
  eng::SetHeadless(true);

  app::RunSummary summary;
  summary.seed = seed;
  {
    eng::World world;
    eng::Settings::UseMemoryOnlyForWorld(world);
    app::AttachSummary(world, &summary);
    eng::RenderOptions ro;
    ro.headless = true;
    EXPECT_TRUE(world.GetOrCreateModule<eng::RenderModule>(ro).Start());
    world.GetOrCreateModule<eng::InputModule>();
    world.GetOrCreateModule<eng::UIModule>();
    eng::AudioOptions ao;
    ao.enabled = false;
    world.GetOrCreateModule<eng::AudioModule>(ao).Start();
    scenes::RegisterScenes(world);
    world.LoadSceneNow(options.scene);
    app::RunHooks hooks = app::GameHooks(options);
    if (hooks.afterStart) hooks.afterStart(world);
    app::Fingerprint fingerprint;  // every body's state, sampled: the strictest comparison
    for (uint64_t n = 0; n < static_cast<uint64_t>(kFrames) && !world.quitRequested(); ++n) {
      if (hooks.beforeFrame) hooks.beforeFrame(world, n);
      world.Frame(kFrame);
      summary.frames = n + 1;
      summary.sim_seconds += kFrame;
      fingerprint.AfterFrame(world, summary.frames);
      if (hooks.afterFrame) hooks.afterFrame(world, n);
    }
    fingerprint.AtExit(world, summary.frames);
    summary.fingerprint = fingerprint.Hex();
    if (hooks.beforeExit) hooks.beforeExit(world);
    summary.scene_loads = world.sceneLoads();
    summary.scene = world.activeScene().name;
  }
  return Timeless(summary.ToJson());
}

TEST(Worlds, FourDuelsOnFourThreadsEachGiveTheirSeparateRunsSummary) {
  if (Program().empty()) GTEST_SKIP() << "the tallowmoor program is not built (TALLOW_BINARY_DIR/tallowmoor)";
  const std::vector<uint64_t> seeds{1, 2, 3, 4};
  std::vector<std::string> alone;
  for (uint64_t s : seeds) alone.push_back(ProgramSummary(s));

  std::vector<std::string> together(seeds.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seeds.size(); ++i) threads.emplace_back([&, i] { together[i] = DuelInThisThread(seeds[i]); });
  for (std::thread& t : threads) t.join();

  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(seeds[i]));
    EXPECT_NE(alone[i].find("\"kills\":"), std::string::npos) << alone[i];
    EXPECT_NE(alone[i].find("\"fingerprint\":"), std::string::npos) << alone[i];
    EXPECT_EQ(together[i], alone[i]);
  }
  // Different seeds really are different duels: a mix-up would not hide.
  EXPECT_NE(together[0], together[1]);
  EXPECT_NE(together[2], together[3]);
}

}  // namespace
