// A save's temporary file is created new, never opened through what is already
// at its name. Names are unique per process and save, with a random part, so a
// name is planted ahead of a save here the way an attacker who has watched the
// folder would: one save's temporary name is seen (inotify), and the names the
// next saves of this process will try are worked out from it and planted.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "engine/storage/safe_file.h"
#include "storage_fixture.h"

namespace {

using storage_test::FilesStartingWith;
using storage_test::ReadFile;
using storage_test::ScratchDir;
using storage_test::WriteFile;

// The names of files created in `dir` while `act` ran.
template <class F>
std::vector<std::string> CreatedDuring(const std::string& dir, F act) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_GE(::inotify_add_watch(fd, dir.c_str(), IN_CREATE), 0);
  act();
  std::vector<std::string> names;
  alignas(inotify_event) char buf[8192];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0) names.emplace_back(e->name);
      p += sizeof(inotify_event) + e->len;
    }
  ::close(fd);
  return names;
}

TEST(TempNames, ANamePlantedAheadOfASaveIsNeitherFollowedNorWrittenThrough) {
  ScratchDir dir;
  const std::string path = dir / "settings.ini";
  std::vector<std::string> seen =
      CreatedDuring(dir.path(), [&] { ASSERT_TRUE(eng::WriteFileAtomically(dir.path(), path, "coin=1\n").Ok()); });
  ASSERT_EQ(seen.size(), 1u) << "one temporary file per save";
  std::smatch m;
  ASSERT_TRUE(std::regex_match(seen[0], m, std::regex(R"(settings\.ini\.tmp-([0-9]+)-([0-9]+)-([0-9a-f]{8}))")))
      << seen[0];
  ASSERT_EQ(std::stol(m[1].str()), static_cast<long>(::getpid()));
  const unsigned n = static_cast<unsigned>(std::stoul(m[2].str()));
  const unsigned salt = static_cast<unsigned>(std::stoul(m[3].str(), nullptr, 16)) ^ (n * 2654435761u);
  auto nameOf = [&](unsigned k) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "-%ld-%u-%08x", static_cast<long>(::getpid()), k, salt ^ (k * 2654435761u));
    return "settings.ini.tmp" + std::string(tail);
  };
  ASSERT_EQ(nameOf(n), seen[0]) << "the names are worked out right";

  // The next save's first try meets a symlink to someone else's file, its
  // second a hard link to it (which O_NOFOLLOW alone would write through), its
  // third a dangling symlink (which a plain O_CREAT would create the target of).
  const std::string victim = dir / "victim.txt";
  WriteFile(victim, "someone else's file\n");
  ASSERT_EQ(::symlink(victim.c_str(), (dir / nameOf(n + 1)).c_str()), 0);
  ASSERT_EQ(::link(victim.c_str(), (dir / nameOf(n + 2)).c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / nameOf(n + 3)).c_str()), 0);

  seen = CreatedDuring(dir.path(), [&] {
    const eng::FileResult r = eng::WriteFileAtomically(dir.path(), path, "coin=2\n");
    EXPECT_TRUE(r.Ok()) << r.Describe();
  });
  EXPECT_EQ(seen, std::vector<std::string>{nameOf(n + 4)}) << "the save went on past every planted name";
  EXPECT_EQ(ReadFile(path), "coin=2\n");
  EXPECT_EQ(ReadFile(victim), "someone else's file\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_nlink, 1u) << "the saved file is a file of its own";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The planted names are still what was planted: nothing was written into them.
  std::vector<std::string> left = FilesStartingWith(dir.path(), "settings.ini.tmp"),
                           planted{nameOf(n + 1), nameOf(n + 2), nameOf(n + 3)};
  std::sort(left.begin(), left.end());
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(left, planted);
  ASSERT_EQ(::lstat((dir / nameOf(n + 1)).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
