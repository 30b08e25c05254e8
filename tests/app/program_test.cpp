// The tallowmoor program as a user runs it: help, version, bad flags, no display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/options.h"

namespace fs = std::filesystem;

namespace {

// Starts the built program through the shell and judges it by exit status, standard output and
// standard error. Each test begins with NEED_PROGRAM, because with no program found Launch would
// hand the shell a command made of flags alone. Launch sends both streams to temporary files,
// reads them back and deletes them. The file names depend only on the process id, so launches
// within one test process must follow one another.
struct Result {
  int status = -1;
  std::string out, err;
};

std::string Program() {
  const char* dir = std::getenv("TALLOW_BINARY_DIR");
  std::string p = dir ? std::string(dir) + "/tallowmoor" : "";
  // An unset variable, a missing file and one that may not be executed all give "", which
  // NEED_PROGRAM turns into a skip.
  return !p.empty() && access(p.c_str(), X_OK) == 0 ? p : "";
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `env` is prepended to the command (e.g. "env -u DISPLAY").
Result Launch(const std::string& env, const std::string& args) {
  fs::path base = fs::temp_directory_path() / ("tallow_program_" + std::to_string(getpid()));
  std::string cmd = env + " " + Program() + " " + args + " > " + base.string() + ".out 2> " + base.string() + ".err";
  int rc = std::system(cmd.c_str());
  Result r;
  // system() returns a wait status, not the exit code, so it has to be unpacked; -1 marks anything
  // but a normal exit and equals no status expected here.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = Slurp(base.string() + ".out");
  r.err = Slurp(base.string() + ".err");
  fs::remove(base.string() + ".out");
  fs::remove(base.string() + ".err");
  return r;
}

// Counts newlines, so a last line without one is not counted: a result of 1 also means that the
// line was ended.
int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper the test body
// would carry on.
#define NEED_PROGRAM() \
  if (Program().empty()) GTEST_SKIP() << "the tallowmoor program is not built (TALLOW_BINARY_DIR/tallowmoor)"

TEST(Program, HelpListsEveryFlag) {
  NEED_PROGRAM();
  Result r = Launch("", "--help");
  EXPECT_EQ(r.status, 0);
  for (const app::Flag& f : app::Flags()) EXPECT_NE(r.out.find(f.name), std::string::npos) << f.name;
  Result v = Launch("", "--version");
  EXPECT_EQ(v.status, 0);
  // rfind from position 0 can match only at the very start, so this is a prefix check.
  EXPECT_EQ(v.out.rfind("tallowmoor ", 0), 0u) << v.out;
}

TEST(Program, BadFlagsAreOneLineAndStatusTwo) {
  NEED_PROGRAM();
  for (const char* args : {"--bogus", "--frames many", "--seed", "--screenshot-every 0 x", "stray"}) {
    Result r = Launch("", args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(Lines(r.err), 1) << args << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
}

TEST(Program, NoDisplayWithoutHeadlessSaysSoAndSuggestsHeadless) {
  NEED_PROGRAM();
  // SDL_VIDEODRIVER goes too, since an inherited value could select a driver that needs no
  // display.
  Result r = Launch("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--frames 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
}

TEST(Program, HeadlessRunsTheGameAndWritesTheSummaryToStdout) {
  NEED_PROGRAM();
  fs::path data = fs::temp_directory_path() / ("tallow_program_data_" + std::to_string(getpid()));
  Result r = Launch("env -u DISPLAY", "--headless --frames 20 --seed 3 --summary - --data-dir " + data.string());
  // Removed before the assertion, which leaves the test on failure and would skip the cleanup.
  fs::remove_all(data);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("{\"frames\":20,", 0), 0u) << r.out;
  EXPECT_EQ(Lines(r.out), 1) << "one JSON object";
}

TEST(Program, WindowUnderXvfbSavesAScreenshot) {
  NEED_PROGRAM();
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (Debian: apt-get install xvfb xauth); skipped";
  fs::path dir = fs::temp_directory_path() / ("tallow_program_x_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Result r = Launch("xvfb-run -a", "--frames 10 --seed 3 --data-dir " + dir.string() + " --screenshot " +
                                       (dir / "window.png").string());
  EXPECT_EQ(r.status, 0) << r.err;
  // A missing picture counts as 0 bytes and fails the check, where file_size alone would throw and
  // skip the cleanup below.
  EXPECT_GT(fs::exists(dir / "window.png") ? fs::file_size(dir / "window.png") : 0, 10000u) << r.err;
  fs::remove_all(dir);
}

}  // namespace
