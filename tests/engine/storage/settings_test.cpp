/*
 * Covers the life of the Settings store: saving and reopening, Flush, the background writer,
 * memory-only mode, refused keys, and folders that cannot be written from the start or that fail
 * later. Changes go to memory first and reach settings.ini through the writer, Flush or Close, so
 * the tests compare two views: GetInt and HasKey for memory, and the file parsed separately for
 * the disk. The store is shared by the whole process, so the fixture puts it back to memory only
 * before and after each test.
 */
#include "engine/storage/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

#include "engine/storage/settings_text.h"
#include "storage_fixture.h"

namespace {

using eng::Settings;
using storage_test::FilesStartingWith;
using storage_test::LogCapture;
using storage_test::ReadFile;
using storage_test::ScratchDir;
using storage_test::WriteFile;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings::UseMemoryOnly(); }
  void TearDown() override { Settings::UseMemoryOnly(); }
};

// Drops blank lines and '#' lines, so a test can compare the order and spelling of the values
// without depending on any comments in the file.
std::vector<std::string> ValueLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Goes round the open store and parses the bytes on disk, so a value that is only in memory does
// not show up here.
eng::ParsedSettings ParseFileOnDisk(const std::string& path) { return eng::ParseSettingsText(ReadFile(path)); }

TEST_F(SettingsTest, ValuesSurviveARestartAsSortedReadableLines) {
  ScratchDir dir;
  LogCapture log;
  ASSERT_TRUE(Settings::Open(dir.path()));
  EXPECT_EQ(Settings::DataDir(), dir.path());
  EXPECT_EQ(Settings::FilePath(), dir / "settings.ini");
  Settings::SetInt("zeta", 3);
  Settings::SetInt("coin", 12);
  Settings::SetInt("alpha", -5);
  Settings::SetInt("big", INT_MAX);
  Settings::SetInt("small", INT_MIN);
  Settings::SetInt("zero", 0);
  Settings::SetInt("coin", 13);             // a second write to the same key replaces it
  EXPECT_EQ(Settings::GetInt("coin"), 13);  // memory answers at once
  Settings::Close();

  // Sorted by key, not by order of writing: zeta was set first and comes last.
  const std::vector<std::string> expected = {"alpha=-5",          "big=2147483647", "coin=13",
                                             "small=-2147483648", "zero=0",         "zeta=3"};
  EXPECT_EQ(ValueLines(ReadFile(dir / "settings.ini")), expected);
  // The dot at the end of the prefix leaves out settings.ini itself and matches names such as
  // settings.ini.tmp-... and settings.ini.corrupt-...
  EXPECT_TRUE(FilesStartingWith(dir.path(), "settings.ini.").empty()) << "no temp file or copy left behind";

  // Empties memory, so the values read after the next Open can only have come from the file.
  Settings::UseMemoryOnly();
  EXPECT_EQ(Settings::GetInt("coin"), 0);
  ASSERT_TRUE(Settings::Open(dir.path()));
  EXPECT_EQ(Settings::GetInt("coin"), 13);
  EXPECT_EQ(Settings::GetInt("alpha"), -5);
  EXPECT_EQ(Settings::GetInt("big"), INT_MAX);
  EXPECT_EQ(Settings::GetInt("small"), INT_MIN);
  // A stored 0 and a missing key both read as 0 through GetInt; only HasKey tells them apart.
  EXPECT_TRUE(Settings::HasKey("zero"));
  EXPECT_FALSE(Settings::HasKey("neverWritten"));
  EXPECT_EQ(Settings::GetInt("neverWritten"), 0);
  EXPECT_TRUE(log.lines().empty()) << log.Joined();
}

TEST_F(SettingsTest, FlushMakesEveryEarlierChangeDurable) {
  ScratchDir dir;
  ASSERT_TRUE(Settings::Open(dir.path()));
  for (int n = 1; n <= 200; ++n) Settings::SetInt("coin", n);
  Settings::SetInt("hpPoint", 4);
  Settings::Flush();
  // Read while the store is still open, so it is Flush and not Close that must have put the values
  // there. Of the 200 writes to coin only the last may be left.
  eng::ParsedSettings onDisk = ParseFileOnDisk(dir / "settings.ini");
  EXPECT_FALSE(onDisk.Damaged());
  EXPECT_EQ(onDisk.values, (std::map<std::string, int>{{"coin", 200}, {"hpPoint", 4}}));

  Settings::SetInt("coin", 201);
  Settings::Flush();
  EXPECT_EQ(ParseFileOnDisk(dir / "settings.ini").values["coin"], 201);
}

TEST_F(SettingsTest, WriterSavesChangesWithoutAFlush) {
  ScratchDir dir;
  ASSERT_TRUE(Settings::Open(dir.path()));
  Settings::SetInt("coin", 42);
  // Generous bound: this checks the writer runs on its own, not how fast.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Indexing the parsed map gives 0 for a key that is not saved yet, so the loop simply tries
  // again every 5 ms until 42 appears or the time is up.
  while (ParseFileOnDisk(dir / "settings.ini").values["coin"] != 42 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The loop also ends on the time limit, so the value has to be checked once more.
  EXPECT_EQ(ParseFileOnDisk(dir / "settings.ini").values["coin"], 42);
}

TEST_F(SettingsTest, MemoryOnlyStartsEmptyAndTouchesNoFile) {
  ScratchDir dir;
  ASSERT_TRUE(Settings::Open(dir.path()));
  Settings::SetInt("coin", 5);
  Settings::UseMemoryOnly();  // closes the file store first, so coin=5 is saved
  EXPECT_EQ(Settings::DataDir(), "");
  EXPECT_EQ(Settings::FilePath(), "");
  EXPECT_FALSE(Settings::HasKey("coin"));
  Settings::SetInt("coin", 7);
  Settings::Flush();
  EXPECT_EQ(Settings::GetInt("coin"), 7);
  // The file still holds 5 although memory said 7 after a Flush: in memory-only mode nothing
  // reaches the earlier folder.
  EXPECT_EQ(ParseFileOnDisk(dir / "settings.ini").values, (std::map<std::string, int>{{"coin", 5}}));
}

TEST_F(SettingsTest, KeysThatWouldBreakTheFileAreRefused) {
  ScratchDir dir;
  ASSERT_TRUE(Settings::Open(dir.path()));
  LogCapture log;
  // Each key would be misread if written as a key=value line. With the value 9, "a=b" would give
  // "a=b=9", which the parser counts as damage; "a\nb=1" would split into two lines; " coin" would
  // come back as "coin"; "#coin" would turn into a comment. The last key needs its explicit length
  // of 7, or it would end at the NUL.
  const std::vector<std::string> badKeys = {"a=b",
                                            "a\nb=1",
                                            " coin",
                                            "coin ",
                                            "#coin",
                                            "co#in",
                                            "",
                                            "two words",
                                            "tab\tkey",
                                            "cr\r",
                                            std::string("nul\0key", 7)};
  for (const std::string& key : badKeys) {
    // PrintToString escapes control characters, so a failing key with a tab or newline can still
    // be read in the trace.
    SCOPED_TRACE(::testing::PrintToString(key));
    log.Clear();
    Settings::SetInt(key, 9);
    Settings::SetInt(key, 10);  // the same bad key again is not logged again
    EXPECT_EQ(log.lines().size(), 1u) << log.Joined();
    EXPECT_FALSE(Settings::HasKey(key));
  }
  // A good key must still be accepted after the refusals, and must be the only one that reaches
  // the file.
  Settings::SetInt("coin", 1);
  Settings::Flush();
  const eng::ParsedSettings onDisk = ParseFileOnDisk(dir / "settings.ini");
  EXPECT_FALSE(onDisk.Damaged());
  EXPECT_EQ(onDisk.values, (std::map<std::string, int>{{"coin", 1}}));
}

// A folder that refuses new files even though it exists, or "" when this user
// can write everywhere (root ignores permission bits).
std::string ReadOnlyFolder(const ScratchDir& scratch, const std::string& withSettings) {
  const std::string dir = scratch / "readonly";
  ::mkdir(dir.c_str(), 0755);
  // Has to come before the permission bits are removed, since the folder would then refuse this
  // file too.
  if (!withSettings.empty()) WriteFile(dir + "/settings.ini", withSettings);
  ::chmod(dir.c_str(), 0555);
  const std::string probe = dir + "/probe";
  // Tries a real file creation, because the mode bits alone do not tell what this user may do.
  if (FILE* f = std::fopen(probe.c_str(), "w")) {
    std::fclose(f);
    std::remove(probe.c_str());
    return "";
  }
  return dir;
}

TEST_F(SettingsTest, UnusableFolderKeepsProgressInMemoryWithOneMessage) {
  ScratchDir scratch;
  WriteFile(scratch / "plainfile", "not a folder");
  ::mkdir((scratch / "hasfolder").c_str(), 0755);
  ::mkdir((scratch / "hasfolder/settings.ini").c_str(), 0755);
  struct Case {
    std::string name;
    std::string dir;
    int storedCoin;  // what an existing, readable file already holds
  };
  std::vector<Case> cases = {
      {"a file where the folder should be", scratch / "plainfile", 0},
      {"a folder under a file", scratch / "plainfile/sub", 0},
      {"settings.ini is a folder", scratch / "hasfolder", 0},
  };
  const std::string readOnly = ReadOnlyFolder(scratch, "coin=7\n");
  if (!readOnly.empty()) cases.push_back({"a read-only folder with saved progress", readOnly, 7});
  // Even root cannot create files in sysfs, so the read-only path is covered either way.
  struct stat sys {};
  // Used only if the permission bits did not hold this user back. A settings.ini already in /sys
  // would upset the expected coin of 0, so the case is skipped if one exists.
  if (readOnly.empty() && ::stat("/sys", &sys) == 0 && ::access("/sys/settings.ini", F_OK) != 0) {
    cases.push_back({"a system folder that refuses new files", "/sys", 0});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // False means that nothing will be saved, not that the store is unusable: the reads and writes
    // below must still work in memory.
    EXPECT_FALSE(Settings::Open(c.dir));
    ASSERT_EQ(log.lines().size(), 1u) << log.Joined();
    EXPECT_NE(log.lines()[0].find("memory only"), std::string::npos) << log.lines()[0];
    EXPECT_EQ(Settings::DataDir(), "");
    // Settings is not reset between cases, so memory still holds coin=50 from the case before.
    // Reading 0 or 7 here shows that even a refused Open starts from what the new folder has.
    EXPECT_EQ(Settings::GetInt("coin"), c.storedCoin);
    // Each round is a fresh chance to log, yet the count must stay at the one line written by
    // Open.
    for (int n = 1; n <= 50; ++n) {
      Settings::SetInt("coin", n);
      Settings::Flush();
    }
    EXPECT_EQ(Settings::GetInt("coin"), 50);
    EXPECT_EQ(log.lines().size(), 1u) << "no message per write\n" << log.Joined();
  }
  EXPECT_EQ(ReadFile(scratch / "plainfile"), "not a folder");
  if (!readOnly.empty()) {
    // Memory went up to 50, but the saved 7 must be untouched.
    EXPECT_EQ(ReadFile(readOnly + "/settings.ini"), "coin=7\n");
  }
}

TEST_F(SettingsTest, FailuresAfterOpenAreLoggedOncePerKindAndRecover) {
  ScratchDir scratch;
  // The test does not create this folder itself, so Open has to.
  const std::string dir = scratch / "data";
  ASSERT_TRUE(Settings::Open(dir));
  Settings::SetInt("coin", 1);
  Settings::Flush();
  // Starts only after a successful save, so every line counted below comes from the failures that
  // follow.
  LogCapture log;

  // The folder disappears under the game (removed by hand, card pulled).
  std::filesystem::remove_all(dir);
  // Saves 2 to 30 all fail for the same reason, and the 29 failures may produce only one line.
  for (int n = 2; n <= 30; ++n) {
    Settings::SetInt("coin", n);
    Settings::Flush();
  }
  EXPECT_EQ(log.lines().size(), 1u) << log.Joined();

  // A different failure: something now occupies the file's name and cannot be replaced.
  ASSERT_TRUE(std::filesystem::create_directories(dir + "/settings.ini/blocker"));
  // The folder is back, since create_directories made the whole path, so what fails now is putting
  // a file in place of a non-empty directory. Saves 31 to 60 may add one line, making 2.
  for (int n = 31; n <= 60; ++n) {
    Settings::SetInt("coin", n);
    Settings::Flush();
  }
  EXPECT_EQ(log.lines().size(), 2u) << log.Joined();
  EXPECT_EQ(Settings::GetInt("coin"), 60);

  // Removes only the obstacle and leaves the folder, so the next save can succeed without another
  // Open.
  std::filesystem::remove_all(dir + "/settings.ini");
  Settings::SetInt("coin", 61);
  Settings::Flush();
  EXPECT_EQ(ParseFileOnDisk(dir + "/settings.ini").values["coin"], 61);
  // The save that works again adds no message of its own.
  EXPECT_EQ(log.lines().size(), 2u) << log.Joined();
}

}  // namespace
