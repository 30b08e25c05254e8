// Two running copies of the game on one data folder: the first, a real game
// process, holds the folder for as long as it runs; the second is told the
// folder is taken and leaves every file to the first; once the first has gone
// the folder is free again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "program_run.h"

namespace {

using namespace soak;

// True when process `pid` holds a flock on the file with inode `inode`, as the
// kernel lists it: "N: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF".
bool HoldsFlock(pid_t pid, ino_t inode) {
  if (inode == 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string pidField = " " + std::to_string(pid) + " ", inodeField = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("FLOCK") != std::string::npos && line.find(pidField) != std::string::npos &&
        line.find(inodeField) != std::string::npos)
      return true;
  return false;
}

ino_t InodeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = Slurp(e.path());
  return files;
}

int Said(const std::string& err, const std::string& what) {
  int n = 0;
  for (const std::string& line : Lines(err)) n += line.find(what) != std::string::npos;
  return n;
}

TEST(SecondCopy, ASecondRunningGameIsToldTheFolderIsTaken) {
  NEED_PROGRAM();
  TempDir dir("second_copy");
  const fs::path data = dir.path / "data";
  fs::create_directories(data);
  { std::ofstream(data / "settings.ini") << "coin=77\n"; }

  // The first copy sits in the shop (no duel: it writes nothing of its own while
  // the second runs) far longer than this test runs; it is stopped below.
  const pid_t first =
      Spawn({"--headless", "--data-dir", data.string(), "--scene", "SettingScreen", "--frames", "1000000000"},
            dir.path / "first.out", dir.path / "first.err");
  ASSERT_GT(first, 0);
  struct Stop {
    pid_t pid;
    ~Stop() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } stop{first};

  // Until the first copy holds the folder's lock and has made its player file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool held = false;
  while (!held && std::chrono::steady_clock::now() < deadline) {
    held = HoldsFlock(first, InodeOf(data / "data-folder.lock")) && fs::exists(data / "player.ini") &&
           fs::file_size(data / "player.ini") > 0;
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling a condition
    ASSERT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first copy ended early: " << Slurp(dir.path / "first.err");
  }
  ASSERT_TRUE(held) << "the first copy never held its data folder: " << Slurp(dir.path / "first.err");
  const auto before = Files(data);

  fs::create_directories(dir.path / "second");
  Result second = RunProgram(
      {"--headless", "--autoplay", "--data-dir", data.string(), "--frames", "600", "--seed", "5", "--summary", "-"},
      dir.path / "second");
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Said(second.err, "another copy of the game"), 1) << second.err;
  EXPECT_GT(Numbers(second.out)["player_arrows"], 0) << "the second copy played: " << second.out;
  EXPECT_EQ(Files(data), before) << "the second copy left every file to the first";
  EXPECT_TRUE(HoldsFlock(first, InodeOf(data / "data-folder.lock"))) << "and the first still holds the folder";
  EXPECT_EQ(Said(Slurp(dir.path / "first.err"), "another copy"), 0) << "the first copy was never told";

  // Once the first copy has gone, the folder is free for the next.
  ::kill(first, SIGTERM);
  int ws = 0;
  ASSERT_EQ(::waitpid(first, &ws, 0), first);
  stop.pid = -1;
  fs::create_directories(dir.path / "third");
  Result third = RunProgram({"--headless", "--data-dir", data.string(), "--frames", "60"}, dir.path / "third");
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(Said(third.err, "another copy"), 0) << third.err;
  EXPECT_EQ(Slurp(data / "settings.ini"), "coin=77\n");
}

}  // namespace
