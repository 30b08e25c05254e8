// End to end: the program, headless, opens the shop with coins in its data folder,
// an input script taps the hit-point buy button, and the settings file on disk
// then holds the new level and the coins less the price.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/settings.h"
#include "engine/storage/settings_text.h"
#include "engine/ui/ui.h"
#include "game/match/names.h"
#include "scenes/scenes.h"
#include "support/service_fixtures.h"

namespace {

// TALLOW_BINARY_DIR names the build folder; without it, the folder above this
// test program's own (tests/test_app) is taken.
std::string ProgramPath() {
  std::string dir;
  if (const char* env = std::getenv("TALLOW_BINARY_DIR")) {
    dir = env;
  } else {
    std::error_code ec;
    dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
  }
  const std::string path = dir + "/tallowmoor";
  return ::access(path.c_str(), X_OK) == 0 ? path : "";
}

// Runs the program to its end (killed after two minutes); returns its exit status.
int RunProgram(const std::string& path, const std::vector<std::string>& args, std::string* output) {
  const std::string log = std::filesystem::temp_directory_path() / ("tallow-run-" + std::to_string(::getpid()));
  const pid_t child = ::fork();
  if (child == 0) {
    FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (out) ::dup2(::fileno(stdout), 2);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited > 1200) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  *output = service_test::ReadFile(log);
  std::filesystem::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The price the shop scene asks for the first hit-point level, read off its label.
int FirstHpPrice() {
  eng::Settings::UseMemoryOnly();
  eng::World world;
  world.RegisterScene(game::Scenes::kSettingScreen, scenes::BuildSettingScreen);
  world.LoadSceneNow(game::Scenes::kSettingScreen);
  world.Frame(1.f / 60);
  eng::GameObject* label = world.Find("hpPriceText");
  return label ? std::stoi(label->GetComponent<eng::Label>()->text) : -1;
}

}  // namespace

TEST(ShopPurchaseRun, TappingHpButtBuysOneLevelOnDisk) {
  const std::string program = ProgramPath();
  if (program.empty()) GTEST_SKIP() << "the tallowmoor program is not built (TALLOW_BINARY_DIR/tallowmoor); skipped";
  const int price = FirstHpPrice();
  ASSERT_GT(price, 0);
  ASSERT_LE(price, 100);

  service_test::ScratchDir data;
  service_test::WriteFile(data / "settings.ini", "coin=100\n");
  const std::string script = data / "buy.input";
  service_test::WriteFile(script, "# buy one hit-point level\n10 tap hpButt\n");
  std::string output;
  const int status = RunProgram(
      program,
      {"--headless", "--data-dir", data.path(), "--scene", "SettingScreen", "--input", script, "--frames", "120"},
      &output);
  ASSERT_EQ(status, 0) << output;

  const eng::ParsedSettings saved = eng::ParseSettingsText(service_test::ReadFile(data / "settings.ini"));
  EXPECT_FALSE(saved.Damaged());
  ASSERT_TRUE(saved.values.count("hpPoint")) << output;
  EXPECT_EQ(saved.values.at("hpPoint"), 1);
  EXPECT_EQ(saved.values.at("coin"), 100 - price);
}
