// The program given hostile files on its command line: each is one line on
// standard error and a non-zero exit, never a crash, a hang or a silent success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_run.h"

namespace {

using namespace soak;

// Newline is the one control byte let through; tab, carriage return and DEL all count as raw.
// Bytes from 0x80 up pass, so UTF-8 text is not flagged.
bool HasRawControl(const std::string& text) {
  for (char c : text) {
    // Where plain char is signed, a byte such as 0xc3 is negative and would pass the `< 0x20` test
    // below; the cast keeps it at 195.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n') || u == 0x7f) return true;
  }
  return false;
}

// Lines of standard error from the program itself (not the audio or log lines).
std::vector<std::string> OwnLines(const std::string& err) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(err))
    if (line.rfind("tallowmoor: ", 0) == 0) out.push_back(line);
  return out;
}

TEST(HostileRun, BadInputFilesAreOneLineAndExitTwo) {
  NEED_PROGRAM();
  TempDir dir("hostile_input");
  const fs::path fifo = dir.path / "fifo";
  // Nothing ever opens the writing end, so a program that did a plain blocking open of this path
  // for reading would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir.path / "folder";
  fs::create_directories(folder);
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the path is returned.
  auto script = [&](const std::string& name, const std::string& text) {
    const fs::path p = dir.path / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  };
  // Each line is 13 bytes, so the loop ends at 322639 lines, 4194307 bytes: just past 4 MiB
  // (4194304), and made only of well-formed text so that size is what gets it refused.
  std::string big;
  while (big.size() <= (size_t{4} << 20)) big += "1 move 10 10\n";
  struct Case {
    const char* name;
    fs::path path;
    std::string said;
  };
  // For bad text, `said` is the file name and the 1-based line: the form feed stands on the second
  // line of ff.txt, hence "ff.txt:2:".
  const Case cases[] = {
      {"a line of a form feed and a frame", script("ff.txt", "0 up\n7 \f\n"), "ff.txt:2:"},
      {"a line of only a vertical tab word", script("vt.txt", "\v0\v\n"), "vt.txt:1:"},
      {"escape sequences", script("esc.txt", "0 \x1b[2J\x1b]0;x\x07\n"), "esc.txt:1:"},
      {"a FIFO", fifo, "not a regular file"},
      {"a folder", folder, "not a regular file"},
      {"a device", "/dev/zero", "not a regular file"},
      {"a huge script", script("big.txt", big), "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = RunProgram({"--headless", "--no-save", "--frames", "3", "--input", c.path.string()}, dir.path);
    // A death by signal gives -1 in `status`, so it cannot pass for the expected 2.
    EXPECT_EQ(r.status, 2) << r.err;
    const auto own = OwnLines(r.err);
    // This must be an ASSERT, as own[0] is read next; a failure also ends the test before the
    // remaining cases.
    ASSERT_EQ(own.size(), 1u) << r.err;
    EXPECT_NE(own[0].find(c.said), std::string::npos) << own[0];
    EXPECT_FALSE(HasRawControl(r.err)) << r.err;
  }
}

TEST(HostileRun, NamesFromAScriptReachTheTerminalEscaped) {
  NEED_PROGRAM();
  TempDir dir("hostile_names");
  const fs::path script = dir.path / "tap.txt";
  std::ofstream(script, std::ios::binary) << "1 tap \x1b]0;owned\x07No\x1b[2JSuch\n";
  Result r = RunProgram({"--headless", "--no-save", "--frames", "4", "--input", script.string()}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  // The doubled backslashes look for the visible four characters \x1b, not the ESC byte itself.
  EXPECT_NE(r.err.find("\\x1b]0;owned\\x07No\\x1b[2JSuch"), std::string::npos) << r.err;
  EXPECT_FALSE(HasRawControl(r.err)) << r.err;
}

TEST(HostileRun, WritingToAFullDeviceIsOneLineAndANonZeroExit) {
  NEED_PROGRAM();
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  TempDir dir("hostile_full");
  const std::vector<std::string> cases[] = {
      {"--screenshot", "/dev/full"},
      {"--soak-report", "2", "/dev/full"},
  };
  for (const auto& flags : cases) {
    SCOPED_TRACE(flags[0]);
    std::vector<std::string> args{"--headless", "--no-save", "--frames", "4"};
    args.insert(args.end(), flags.begin(), flags.end());
    Result r = RunProgram(args, dir.path);
    EXPECT_NE(r.status, 0) << r.err;
    // The check above lets -1 through, which is what a run ended by a signal reports; this one
    // rejects it.
    EXPECT_GT(r.status, 0) << "a crash is not a clean failure";
    const auto own = OwnLines(r.err);
    ASSERT_EQ(own.size(), 1u) << r.err;
    EXPECT_NE(own[0].find("/dev/full"), std::string::npos) << own[0];
  }
}

TEST(HostileRun, ASecondCopyOnADataFolderLeavesItsFilesAlone) {
  NEED_PROGRAM();
  TempDir dir("hostile_second");
  const fs::path data = dir.path / "data";
  fs::create_directories(data);
  { std::ofstream(data / "settings.ini") << "coin=77\n"; }
  // This test is the first copy: it holds the folder as the game does.
  const int fd = ::open((data / "data-folder.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // The lock lasts until the descriptor is closed, so the close has to come after the run.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Result r = RunProgram(
      {"--headless", "--autoplay", "--data-dir", data.string(), "--frames", "600", "--seed", "5", "--summary", "-"},
      dir.path);
  ::close(fd);
  EXPECT_EQ(r.status, 0) << r.err;
  int said = 0;
  for (const std::string& line : Lines(r.err)) said += line.find("another copy of the game") != std::string::npos;
  EXPECT_EQ(said, 1) << r.err;
  EXPECT_EQ(Slurp(data / "settings.ini"), "coin=77\n");
  // The run's stdout.txt and stderr.txt go to dir.path, outside this folder, so they do not upset
  // the check.
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "settings.ini" || name == "data-folder.lock") << name;
  }
}

}  // namespace
