// The program killed with SIGKILL at random moments of an autoplayed duel that
// keeps its progress on disk. After every kill the settings file must parse
// cleanly, and no value seen flushed to it may be lost: coins and the best score
// only grow while the built-in archer plays, so they never go back.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/settings_text.h"
#include "game/match/names.h"
#include "program_run.h"

namespace {

using namespace soak;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMaxLifeMs = 3000;  // the sanitizer build starts and plays slower
#else
constexpr int kMaxLifeMs = 1200;
#endif

struct Seen {
  int coins = 0, best = 0;
};

// Reads settings.ini as it is now; false (with why) when it is there but damaged.
bool ReadSettings(const fs::path& file, Seen* out, std::string* why) {
  if (!fs::exists(file)) return true;  // not written yet
  eng::ParsedSettings parsed = eng::ParseSettingsText(Slurp(file));
  if (parsed.Damaged()) {
    *why = "damaged at line " + std::to_string(parsed.firstBadLine) + ":\n" + Slurp(file);
    return false;
  }
  auto get = [&](const char* key) { return parsed.values.count(key) ? parsed.values.at(key) : 0; };
  out->coins = get(game::Keys::kCoin);
  out->best = get(game::Keys::kScoreBest);
  return true;
}

TEST(Kill, SettingsParseAndFlushedProgressSurvivesSigkill) {
  NEED_PROGRAM();
  const int kills = static_cast<int>(EnvNumber("TALLOW_KILLS", 20));
  const unsigned seed = static_cast<unsigned>(EnvNumber("TALLOW_KILL_SEED", 7));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> life(150, kMaxLifeMs);
  TempDir dir("kill");
  const fs::path data = dir.path / "data", file = data / "settings.ini";
  fs::create_directories(data);
  Seen most;  // the highest values seen on disk so far
  for (int k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k + 1) + " of " + std::to_string(kills) + " (seed " + std::to_string(seed) +
                 ")");
    pid_t pid = Spawn({"--headless", "--autoplay", "--data-dir", data.string(), "--seed", std::to_string(k)},
                      dir.path / "stdout.txt", dir.path / "stderr.txt");
    ASSERT_GT(pid, 0);
    // Watch the file while it plays: every version seen must parse, and counts as flushed.
    const auto deadline = Clock::now() + std::chrono::milliseconds(life(rng));
    std::string why;
    while (Clock::now() < deadline) {
      Seen now;
      ASSERT_TRUE(ReadSettings(file, &now, &why)) << why;
      EXPECT_GE(now.coins, most.coins) << "coins went back while playing";
      EXPECT_GE(now.best, most.best) << "the best score went back while playing";
      most.coins = std::max(most.coins, now.coins);
      most.best = std::max(most.best, now.best);
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    kill(pid, SIGKILL);
    int ws = 0;
    waitpid(pid, &ws, 0);
    ASSERT_TRUE(WIFSIGNALED(ws)) << "the run ended before the kill: " << Slurp(dir.path / "stderr.txt");
    Seen after;
    ASSERT_TRUE(ReadSettings(file, &after, &why)) << why;
    EXPECT_GE(after.coins, most.coins) << "a flushed coin count was lost";
    EXPECT_GE(after.best, most.best) << "a flushed best score was lost";
    most = {std::max(most.coins, after.coins), std::max(most.best, after.best)};
  }
  EXPECT_GT(most.coins, 0) << "the duels earned nothing: the check proved nothing";
  // Nothing the program found on restarting looked damaged to it either.
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(entry.path().filename().string().find("settings.ini.corrupt"), std::string::npos) << entry.path();
  // A kill mid-save leaves a temporary file; the next whole run clears every one.
  Result last =
      RunProgram({"--headless", "--autoplay", "--data-dir", data.string(), "--frames", "60", "--seed", "1"}, dir.path);
  EXPECT_EQ(last.status, 0) << last.err;
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
