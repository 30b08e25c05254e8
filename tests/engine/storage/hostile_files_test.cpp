// The data folder under attack: files cut by the size limit, planted temporary
// files and symlinks, and a second copy of the game on the same folder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/storage/config.h"
#include "engine/storage/settings.h"
#include "storage_fixture.h"

namespace {

using eng::Settings;
using storage_test::FilesStartingWith;
using storage_test::LogCapture;
using storage_test::ReadFile;
using storage_test::ScratchDir;
using storage_test::WriteFile;

constexpr size_t kLimit = 1u << 20;

// `padding` filler lines, then `line` placed so that it straddles the read limit.
std::string Straddling(const std::string& first, const std::string& line) {
  std::string text = first;
  const std::string filler = "# " + std::string(98, '.') + "\n";
  while (text.size() + filler.size() < kLimit - line.size() / 2) text += filler;
  text += std::string(kLimit - line.size() / 2 - text.size() - 1, '#') + "\n";
  text += line + "\n";
  return text;
}

class HostileSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings::UseMemoryOnly(); }
  void TearDown() override {
    Settings::UseMemoryOnly();
    eng::Config::Reset();
  }
  ScratchDir dir;
};

TEST_F(HostileSettingsTest, ALineCutByTheSizeLimitIsNeverReadAsASmallerValue) {
  const std::string text = Straddling("hp=7\n", "coin=1234567");
  ASSERT_GT(text.size(), kLimit);
  ASSERT_LT(text.find("coin=1234567"), kLimit);
  WriteFile(dir / "settings.ini", text);
  LogCapture log;
  ASSERT_TRUE(Settings::Open(dir.path()));
  EXPECT_EQ(Settings::GetInt("hp"), 7);
  EXPECT_FALSE(Settings::HasKey("coin")) << "read as " << Settings::GetInt("coin");
  Settings::Close();
  // Damaged: kept aside whole, and the rewritten file holds no cut value.
  const auto copies = FilesStartingWith(dir.path(), "settings.ini.corrupt-");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadFile(dir / copies[0]), text);
  EXPECT_EQ(ReadFile(dir / "settings.ini").find("coin="), std::string::npos);

  WriteFile(dir / "config.ini", Straddling("store_host=example.org\n", "app_id=com.example.game"));
  eng::Config::Load(dir.path());
  EXPECT_EQ(eng::Config::Get("store_host"), "example.org");
  EXPECT_EQ(eng::Config::Get("app_id"), "");
}

TEST_F(HostileSettingsTest, PlantedTemporaryFilesAreNeverFollowedOrTruncated) {
  const std::string victim = dir / "victim.txt";
  WriteFile(victim, "someone else's file\n");
  // The fixed name older versions used, and names of the current form.
  const std::string planted[] = {"settings.ini.tmp", "settings.ini.tmp-1-0-00000000", "settings.ini.tmp-99-7-deadbeef"};
  for (const std::string& name : planted) ASSERT_EQ(::symlink(victim.c_str(), (dir / name).c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "settings.ini.tmp-5-5-0000abcd").c_str()), 0);
  WriteFile(dir / "settings.ini.tmp-12-3-0badf00d", "half a save from a killed run");
  std::filesystem::create_directory(dir / "settings.ini.tmp-2-2-22222222");  // not ours to remove
  WriteFile(dir / "settings.ini.tmpnotes", "a user's file that only looks alike");

  ASSERT_TRUE(Settings::Open(dir.path()));
  Settings::SetInt("coin", 42);
  Settings::Flush();
  ASSERT_TRUE(Settings::Open(dir.path()));  // reopening proves the folder is still usable
  EXPECT_EQ(Settings::GetInt("coin"), 42);
  Settings::Close();

  EXPECT_EQ(ReadFile(victim), "someone else's file\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  EXPECT_EQ(FilesStartingWith(dir.path(), "settings.ini.tmp"),
            (std::vector<std::string>{"settings.ini.tmp-2-2-22222222", "settings.ini.tmpnotes"}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "settings.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another process holding the folder: the test takes the same advisory lock the
// game takes, through its own descriptor.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& dir) {
    fd_ = ::open((dir + "/data-folder.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldFolder() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

TEST_F(HostileSettingsTest, ASecondCopyOnTheFolderReadsButNeverWrites) {
  WriteFile(dir / "settings.ini", "coin=10\n");
  HeldFolder other(dir.path());
  LogCapture log;
  EXPECT_FALSE(Settings::Open(dir.path()));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("another copy of the game"), std::string::npos) << log.lines()[0];
  EXPECT_EQ(Settings::DataDir(), "");
  EXPECT_EQ(Settings::GetInt("coin"), 10);  // the player's progress is there to play with
  Settings::SetInt("coin", 99);
  Settings::Flush();
  Settings::Close();
  EXPECT_EQ(ReadFile(dir / "settings.ini"), "coin=10\n");
  EXPECT_TRUE(FilesStartingWith(dir.path(), "settings.ini.").empty());

  // Once the other copy lets go, the folder is ours again.
  other.Release();
  EXPECT_TRUE(Settings::Open(dir.path()));
  EXPECT_EQ(Settings::GetInt("coin"), 10);
}

#ifndef __EMSCRIPTEN__  // gettid and /proc: a desktop test (the wasm32 run filters it out too)
// The scheduler state of thread `tid` of this process ('R' running, 'S' asleep...).
char ThreadState(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

TEST_F(HostileSettingsTest, ASecondCopyWaitsBrieflyForAFolderBeingLetGo) {
  auto other = std::make_unique<HeldFolder>(dir.path());
  // The other copy quits only once this one has been refused the lock and is
  // waiting to try again: it has opened the lock file (inotify) and sleeps.
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "data-folder.lock").c_str(), IN_OPEN), 0);
  const pid_t opener = static_cast<pid_t>(::syscall(SYS_gettid));
  std::atomic<bool> done{false}, sawWait{false};
  std::thread quitting([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool opened = false;
    char buf[4096];
    while (!done && std::chrono::steady_clock::now() < giveUp) {
      opened = opened || ::read(watch, buf, sizeof buf) > 0;
      if (opened && ThreadState(opener) == 'S') {
        sawWait = true;
        other->Release();
        return;
      }
      std::this_thread::yield();
    }
  });
  LogCapture log;
  const bool opened = Settings::Open(dir.path());
  done = true;
  quitting.join();
  ::close(watch);
  EXPECT_TRUE(sawWait) << "the folder was let go while this copy waited for it";
  EXPECT_TRUE(opened) << log.Joined();
  EXPECT_TRUE(log.lines().empty()) << log.Joined();
}
#endif

}  // namespace
