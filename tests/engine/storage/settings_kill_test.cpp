// A game killed at any moment (task killer, power button, OOM) must leave a
// settings.ini that parses completely and holds at least what was last flushed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "engine/storage/settings.h"
#include "engine/storage/settings_text.h"
#include "storage_fixture.h"

namespace {

using eng::Settings;
using storage_test::FilesStartingWith;
using storage_test::ReadFile;
using storage_test::ScratchDir;

// Child side: count coins up from what is saved, flushing every few writes and
// reporting each flushed value. Never returns; the parent's SIGKILL ends it.
[[noreturn]] void CountCoinsUntilKilled(const std::string& dir, int reportFd) {
  eng::SetLogSink([](const std::string&) {}, true);
  if (!Settings::Open(dir)) _exit(3);
  int coin = Settings::GetInt("coin");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 1;; ++i) {
    ++coin;
    Settings::SetInt("coin", coin);
    Settings::SetInt("hpPoint", coin % 7);  // lines around coin change size too
    if (i % 3 == 0) {
      Settings::Flush();
      if (::write(reportFd, &coin, sizeof coin) != static_cast<ssize_t>(sizeof coin)) _exit(4);
    }
    if (std::chrono::steady_clock::now() > giveUp) _exit(5);  // orphaned: never outlive the test
  }
}

// Everything the child reported before it died; the last whole value counts.
int LastReported(int fd, int previous) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (bytes.size() < sizeof(int)) return previous;
  int value = 0;
  std::memcpy(&value, bytes.data() + (bytes.size() / sizeof(int) - 1) * sizeof(int), sizeof value);
  return value;
}

TEST(SettingsKillTest, KilledWriterLeavesACompleteFileWithEveryFlushedValue) {
  Settings::UseMemoryOnly();  // no writer thread of ours may be running across fork()
  ScratchDir dir;
  const std::string path = dir / "settings.ini";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 30000);

  int lastFlushed = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      CountCoinsUntilKilled(dir.path(), fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended by itself, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    lastFlushed = LastReported(fds[0], lastFlushed);
    ::close(fds[0]);

    if (!std::filesystem::exists(path)) {
      ASSERT_EQ(lastFlushed, 0) << "a flushed value was reported but there is no file";
      continue;
    }
    const std::string text = ReadFile(path);
    const eng::ParsedSettings parsed = eng::ParseSettingsText(text);
    ASSERT_FALSE(parsed.Damaged()) << text;
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(parsed.values.count("coin"), 1u) << text;
    ASSERT_GE(parsed.values.at("coin"), lastFlushed) << text;
    ASSERT_TRUE(FilesStartingWith(dir.path(), "settings.ini.corrupt-").empty());
  }
  // Guards the test itself: the kills must have landed while values were being saved.
  EXPECT_GT(lastFlushed, 0);
}

}  // namespace
