// The local games service's files when someone else got there first: unreadable
// or hand-edited leaderboards, planted temporary files, oversized profiles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/services/local_games.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "local_game_run.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::GameRun;
using service_test::kBoard;
using service_test::LogCapture;
using service_test::ReadFile;
using service_test::ScratchDir;
using service_test::WriteFile;
using service_test::fs::exists;

namespace {

// Gives file names, not paths, so callers join them to `dir` again. They are gathered before a
// caller removes anything, so no entry is deleted during the walk, and sorted because the walk's
// order is unspecified. A prefix such as "player.ini" also finds its .tmp and .corrupt-
// neighbours.
std::vector<std::string> Starting(const ScratchDir& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : service_test::fs::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// `first`, comment lines up to the 1 MiB read limit, then `row` straddling it.
std::string OverTheLimit(const std::string& first, const std::string& row) {
  // The padding has to end exactly at limit - cut, which puts `cut` bytes of the row before the
  // limit. With a row ending in "StraddlerName" the 8 bytes past it are "dlerName", and a reader
  // stopping there sees "Strad". A row shorter than 8 bytes would wrap the subtraction.
  const size_t limit = 1u << 20, cut = row.size() - 8;  // the limit falls 8 bytes before the row's end
  std::string text = first;
  while (text.size() + 100 < limit - cut) text += "#" + std::string(98, '.') + "\n";
  // The 100-byte lines leave a gap of 1 to 100 bytes, so this count is 0 to 99 and cannot wrap;
  // the newline fills the last byte.
  text += std::string(limit - cut - text.size() - 1, '#') + "\n";
  return text + row + "\n";
}

class HostileGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHeadless(false);
    ASSERT_TRUE(Settings::Open(dir.path()));
  }
  // gtest calls this before it destroys the fixture, so the static Settings is switched over while
  // `dir` still exists.
  void TearDown() override { Settings::UseMemoryOnly(); }
  ScratchDir dir;
};

TEST_F(HostileGamesTest, ALeaderboardThatExistsButCannotBeReadIsNeverWrittenOver) {
  const std::string path = dir / LocalGamesClient::kLeaderboardFile;
  struct Case {
    const char* name;
    std::function<void()> make;
    bool skip;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
      {"a file only its owner may read",
       [&] {
         WriteFile(path, kBoard + " 900 aaaa Others\n");
         ::chmod(path.c_str(), 0);
       },
       geteuid() == 0},  // the superuser reads it anyway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.skip) continue;
    // mkfifo fails on an existing path, so the previous case's file has to go; removing a missing
    // one is no error.
    service_test::fs::remove(path);
    c.make();
    struct stat before {};
    // An ASSERT inside `make` returns from the lambda only, so this check is what stops the test
    // when no file was made. lstat needs no read permission on the file and, unlike opening a FIFO
    // that has no writer, does not block.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    LogCapture log;
    {
      // `run` ends with this block, before the second lstat, so a write during its shutdown would
      // be noticed too.
      GameRun run;
      ASSERT_TRUE(run.SignIn());
      run.Report(12);
      run.Report(15);
      EXPECT_EQ(run.games->table().Top(kBoard, 1).at(0).score, 15);  // kept in memory
    }
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // A save by temporary file and rename would keep the name but bring a new inode.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    // st_mode holds the file type besides the permissions, so a FIFO turned into a regular file
    // would show.
    EXPECT_EQ(after.st_mode, before.st_mode);
    // One line for the whole run, although two scores were reported.
    EXPECT_EQ(log.lines.size(), 1u) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_TRUE(log.Any("left untouched"));
    ::chmod(path.c_str(), 0600);
  }
}

TEST_F(HostileGamesTest, PlantedTemporaryFilesOfTheServiceAreNeverFollowed) {
  const std::string victim = dir / "victim.txt";
  WriteFile(victim, "keep me\n");
  for (const char* name : {"player.ini.tmp", "leaderboards.ini.tmp", "player.ini.tmp-7-0-00000000"})
    ASSERT_EQ(::symlink(victim.c_str(), (dir / name).c_str()), 0);
  {
    GameRun run;
    ASSERT_TRUE(run.SignIn());
    run.Report(30);
  }
  EXPECT_EQ(ReadFile(victim), "keep me\n");
  // The directory walk lists links themselves, so the planted ones must be gone, as must any
  // temporary file the run made.
  EXPECT_TRUE(Starting(dir, "player.ini.tmp").empty());
  EXPECT_TRUE(Starting(dir, "leaderboards.ini.tmp").empty());
  for (const char* name : {"player.ini", "leaderboards.ini"}) {
    struct stat st {};
    // stat would follow a link to the victim and report a regular file; lstat describes the link.
    ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(HostileGamesTest, HandEditedRowsThatWouldChangeAreKeptBesideOnce) {
  struct Case {
    const char* name;
    std::string file;
    std::string shown;  // name on the board after loading
  };
  std::string accents;  // 30 two-byte letters: cut to 24 letters, never mid-letter
  // 24 of these letters take 48 bytes, hence substr(0, 48) below. A cut counted in bytes would
  // leave only 12.
  for (int k = 0; k < 30; ++k) accents += "\xc3\xa9";
  // The literal with the stray bytes is split before its "b" because a hex escape swallows every
  // hex digit that follows, and b is one.
  const Case cases[] = {
      {"two rows of one player", kBoard + " 5 aaaa Ann\n" + kBoard + " 9 aaaa Ann\n", "Ann"},
      {"a name too long", kBoard + " 5 aaaa " + accents + "\n", accents.substr(0, 48)},
      {"bytes that are not UTF-8",
       kBoard + " 5 aaaa Bo\xff\xfe"
                "b\n",
       "Bob"},
      // Over the 1 MiB limit, with a row cut in its name by it: never read as "Strad".
      {"a row cut by the size limit", OverTheLimit(kBoard + " 5 aaaa Ann\n", kBoard + " 999 bbbb StraddlerName"),
       "Ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the copies of the previous case as well, or the count of one below would include
    // them.
    for (const std::string& name : Starting(dir, "leaderboards.ini")) service_test::fs::remove(dir / name);
    WriteFile(dir / LocalGamesClient::kLeaderboardFile, c.file);
    // The first start meets the damaged file, the second the rewritten one, which must not lead to
    // another copy.
    for (int start = 0; start < 2; ++start) {  // no score is saved in between
      GameRun run;
      // The straddling row carries 999 against Ann's 5, so it would come first here if any part of
      // it had been accepted.
      EXPECT_EQ(run.games->table().Top(kBoard, 1).at(0).name, c.shown);
      run.Settle();
    }
    const auto copies = Starting(dir, "leaderboards.ini.corrupt-");
    ASSERT_EQ(copies.size(), 1u);
    // The oversized file ends 9 bytes past the limit, so a copy made from the text as read would
    // come up short.
    EXPECT_EQ(ReadFile(dir / copies[0]), c.file);
    EXPECT_EQ(LeaderboardTable::Parse(ReadFile(dir / LocalGamesClient::kLeaderboardFile)).badLines, 0);
  }
}

TEST_F(HostileGamesTest, NonAsciiNamesAreKeptWhole) {
  const std::string file = "# board\n" + kBoard + " 7 aaaa Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m\n" + kBoard +
                           " 5 bbbb \xe5\xbc\x93\xe6\x89\x8b\n";
  WriteFile(dir / LocalGamesClient::kLeaderboardFile, file);
  {
    GameRun run;
    const auto top = run.games->table().Top(kBoard, 2);
    ASSERT_EQ(top.size(), 2u);
    // 12 letters in 15 bytes, well inside the 24-letter limit, so nothing may be cut or replaced.
    EXPECT_EQ(top[0].name, "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m");
    EXPECT_EQ(top[1].name, "\xe5\xbc\x93\xe6\x89\x8b");
    run.Settle();
  }
  EXPECT_TRUE(Starting(dir, "leaderboards.ini.corrupt").empty());
  EXPECT_EQ(ReadFile(dir / LocalGamesClient::kLeaderboardFile), file);  // nothing to rewrite
}

TEST_F(HostileGamesTest, TheProfileIdIsNeverLostToASizeCap) {
  const std::string id = "0123456789abcdef";
  struct Case {
    const char* name;
    std::string file;
  };
  // The id stands behind 5000 bytes, behind 3 MiB, and before a last line with no newline.
  const Case cases[] = {
      {"a name past the old cap", "name=" + std::string(5000, 'n') + "\nid=" + id + "\n"},
      {"a huge line first", std::string(3u << 20, 'x') + "\nplayer_id=srv-1\nid=" + id + "\nname=Kit\n"},
      {"a long name line without end", "id=" + id + "\nplayer_id=srv-1\nname=" + std::string(9000, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Starting(dir, "player.ini")) service_test::fs::remove(dir / name);
    WriteFile(dir / "player.ini", c.file);
    LogCapture log;
    {
      GameRun run;
      ASSERT_TRUE(run.SignIn());
      EXPECT_EQ(run.games->profile().id, id);
      // These names are ASCII, so bytes and letters count the same.
      EXPECT_LE(run.games->profile().name.size(), 24u);
    }
    // Rewritten short with the same id, other services' keys carried, the original kept.
    const std::string now = ReadFile(dir / "player.ini");
    // The leading newline ties the match to the start of a line; a bare "id=" would also be found
    // inside "player_id=".
    EXPECT_NE(now.find("\nid=" + id + "\n"), std::string::npos) << now.substr(0, 200);
    EXPECT_LT(now.size(), 200u);
    if (c.file.find("player_id=srv-1") != std::string::npos) {
      EXPECT_NE(now.find("\nplayer_id=srv-1\n"), std::string::npos);
    }
    ASSERT_EQ(Starting(dir, "player.ini.corrupt-").size(), 1u);
    EXPECT_EQ(ReadFile(dir / Starting(dir, "player.ini.corrupt-")[0]), c.file);
    // A second start reads the rewritten file, so the id has to survive the round trip and not
    // just the first load.
    GameRun again;
    ASSERT_TRUE(again.SignIn());
    EXPECT_EQ(again.games->profile().id, id);
  }
}

TEST_F(HostileGamesTest, TheProfileCarriesKeysOfOtherServices) {
  const std::string id = "fedcba9876543210";
  const std::string file = "id=" + id + "\nplayer_id=online-77\nsecret=s3cr3t\nname=Kit\n";
  WriteFile(dir / "player.ini", file);
  {
    GameRun run;
    ASSERT_TRUE(run.SignIn());
    EXPECT_EQ(run.games->profile().extra.at("player_id"), "online-77");
    EXPECT_EQ(run.games->profile().extra.at("secret"), "s3cr3t");
  }
  // FormatProfile starts its text with a comment line that this file lacks, so a rewrite through
  // it would fail this comparison.
  EXPECT_EQ(ReadFile(dir / "player.ini"), file);  // nothing changed, nothing written
  PlayerProfile p = {id, "Kit", {{"player_id", "online-77"}}};
  // The extra keys go between id and name.
  EXPECT_EQ(FormatProfile(p), "# Local player profile, made once\nid=" + id + "\nplayer_id=online-77\nname=Kit\n");
}

}  // namespace
