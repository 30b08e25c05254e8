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

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The summary of a run; its standard error into `err` when asked for.
std::string RunSummary(const std::string& args, std::string* err = nullptr) {
  const std::string stem = "tallow_autoplay_" + std::to_string(getpid());
  fs::path out = fs::temp_directory_path() / (stem + ".json"), errFile = fs::temp_directory_path() / (stem + ".err");
  std::string cmd = Program() + " " + args + " --summary " + out.string() + " > /dev/null 2> " + errFile.string();
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string json = Slurp(out);
  if (err) *err = Slurp(errFile);
  fs::remove(out);
  fs::remove(errFile);
  return json;
}

#define NEED_PROGRAM() \
  if (Program().empty()) GTEST_SKIP() << "the tallowmoor program is not built (TALLOW_BINARY_DIR/tallowmoor)"

// Every "name":number in the JSON object, nested counters included.
std::map<std::string, double> Numbers(const std::string& json) {
  std::map<std::string, double> out;
  std::regex field("\"([a-z_]+)\":(-?[0-9.eE+]+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), field); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::stod((*it)[2]);
  return out;
}

TEST(AutoplayRun, SummaryCountsAPlayedDuelAndReplaysBySeed) {
  NEED_PROGRAM();
  const std::string args = "--headless --autoplay --frames 6000 --seed 1";
  const std::string json = RunSummary(args);
  auto n = Numbers(json);
  for (const char* key :
       {"frames", "sim_seconds", "wall_seconds", "scene_loads", "kills", "player_deaths", "player_arrows", "bot_arrows",
        "bots_spawned", "score_best", "coins", "objects_peak", "objects_end"})
    EXPECT_TRUE(n.count(key)) << key << " missing from " << json;
  EXPECT_EQ(n["frames"], 6000);
  EXPECT_NEAR(n["sim_seconds"], 100, 1e-3);
  EXPECT_GT(n["kills"], 3) << json;
  // A successor is called for every kill, except the kills of a duel the player
  // then lost (the reload brings the scene's own bot) and a last one still coming.
  EXPECT_LE(n["bots_spawned"], n["kills"]) << "a bot came with no kill to call it";
  EXPECT_GE(n["bots_spawned"], n["kills"] - n["player_deaths"] - 1) << json;
  EXPECT_GT(n["player_arrows"], n["kills"]);
  EXPECT_GT(n["bot_arrows"], 0);
  EXPECT_GE(n["score_best"], 1);
  EXPECT_LE(n["score_best"], n["kills"]);
  EXPECT_GT(n["coins"], 0);
  ASSERT_GE(n["player_deaths"], 1) << "the seed was picked for a run with a death and its reload: " << json;
  // This seed's one death is over a second before the end, so its reload happened.
  EXPECT_EQ(n["scene_loads"], 1 + n["player_deaths"]) << "each death reloads the duel a second later";
  EXPECT_LE(n["objects_end"], n["objects_peak"]);
  EXPECT_LT(n["objects_end"], 600) << "arrows and bodies are cleared, not piling up";

  // The same seed and flags give the same run; only the wall clock (and the
  // speed measured by it) differs.
  std::regex wall("\"(wall_seconds|sim_speed)\":[-0-9.eE+]+,?");
  EXPECT_EQ(std::regex_replace(RunSummary(args), wall, ""), std::regex_replace(json, wall, ""));
}

// Nobody at the bow: the title screen stays up. The bot shoots for show, but a
// match nobody began cannot be lost: no death, no reload, no successor.
TEST(AutoplayRun, NobodyAtTheBowLosesNothingTheTitleScreenStaysUp) {
  NEED_PROGRAM();
  for (const char* seed : {"1", "2"}) {
    const std::string json = RunSummary(std::string("--headless --no-save --frames 12000 --seed ") + seed);
    auto n = Numbers(json);
    EXPECT_EQ(n["kills"], 0) << json;
    EXPECT_EQ(n["player_arrows"], 0) << json;
    EXPECT_GT(n["bot_arrows"], 20) << "the bot went on shooting: " << json;
    EXPECT_EQ(n["bots_spawned"], 0) << json;
    EXPECT_EQ(n["player_deaths"], 0) << json;
    EXPECT_EQ(n["scene_loads"], 1) << json;
  }
}

// --no-save with a data folder: the folder is not read (its coins, its damaged
// config) and not written (no file appears, none changes).
TEST(AutoplayRun, NoSaveNeitherReadsNorWritesTheDataFolder) {
  NEED_PROGRAM();
  const fs::path data = fs::temp_directory_path() / ("tallow_nosave_" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  { std::ofstream(data / "settings.ini") << "coin=500\nscoreBest=77\n"; }
  { std::ofstream(data / "config.ini") << "this is not a line\n"; }
  auto listing = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(data)) files[e.path().string()] = Slurp(e.path());
    return files;
  };
  const auto before = listing();
  std::string err;
  const auto kept =
      Numbers(RunSummary("--headless --autoplay --frames 600 --seed 1 --no-save --data-dir " + data.string(), &err));
  const auto fresh = Numbers(RunSummary("--headless --autoplay --frames 600 --seed 1 --no-save"));
  EXPECT_EQ(kept.at("coins"), fresh.at("coins")) << "the folder's coins were read";
  EXPECT_EQ(kept.at("score_best"), fresh.at("score_best"));
  EXPECT_EQ(err.find(data.string()), std::string::npos) << "the folder was looked at: " << err;
  EXPECT_EQ(listing(), before) << "the folder was written";
  fs::remove_all(data);
}

}  // namespace
