// `tallowmoor --headless --autoplay` as a user runs it: the summary carries the
// run's counts, the archer wins kills, nothing piles up, and a seed replays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Program() {
  const char* dir = std::getenv("TALLOW_BINARY_DIR");
  std::string p = dir ? std::string(dir) + "/tallowmoor" : "";
  return !p.empty() && access(p.c_str(), X_OK) == 0 ? p : "";
}

std::string RunSummary(const std::string& args) {
  fs::path out = fs::temp_directory_path() / ("tallow_autoplay_" + std::to_string(getpid()) + ".json");
  std::string cmd = Program() + " " + args + " --summary " + out.string() + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  fs::remove(out);
  return s.str();
}

// Every "name":number in the JSON object, nested counters included.
std::map<std::string, double> Numbers(const std::string& json) {
  std::map<std::string, double> out;
  std::regex field("\"([a-z_]+)\":(-?[0-9.eE+]+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), field); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::stod((*it)[2]);
  return out;
}

TEST(AutoplayRun, SummaryCountsAPlayedDuelAndReplaysBySeed) {
  if (Program().empty()) GTEST_SKIP() << "the tallowmoor program is not built (TALLOW_BINARY_DIR/tallowmoor)";
  const std::string args = "--headless --autoplay --frames 6000 --seed 1";
  const std::string json = RunSummary(args);
  auto n = Numbers(json);
  for (const char* key : {"frames", "sim_seconds", "wall_seconds", "scene_loads", "kills", "player_deaths",
                          "player_arrows", "bot_arrows", "bots_spawned", "score_best", "coins", "objects_peak",
                          "objects_end"})
    EXPECT_TRUE(n.count(key)) << key << " missing from " << json;
  EXPECT_EQ(n["frames"], 6000);
  EXPECT_NEAR(n["sim_seconds"], 100, 1e-3);
  EXPECT_GT(n["kills"], 3) << json;
  EXPECT_GE(n["bots_spawned"], n["kills"] - 1) << "every kill calls a successor";
  EXPECT_GT(n["player_arrows"], n["kills"]);
  EXPECT_GT(n["bot_arrows"], 0);
  EXPECT_GE(n["score_best"], 1);
  EXPECT_GT(n["coins"], 0);
  EXPECT_GE(n["scene_loads"], 1 + n["player_deaths"] - 1) << "each death reloads the duel a second later";
  EXPECT_LE(n["objects_end"], n["objects_peak"]);
  EXPECT_LT(n["objects_end"], 600) << "arrows and bodies are cleared, not piling up";

  // The same seed and flags give the same run; only the wall clock (and the
  // speed measured by it) differs.
  std::regex wall("\"(wall_seconds|sim_speed)\":[-0-9.eE+]+,?");
  EXPECT_EQ(std::regex_replace(RunSummary(args), wall, ""), std::regex_replace(json, wall, ""));
}

}  // namespace
