/*
 * Feeds Settings a table of damaged and merely untidy settings.ini files and checks what survives.
 * For each case the bytes are written to a scratch folder, Settings opens it, and the values, the
 * log and any settings.ini.corrupt- copy are compared with the table. Closing must then leave a
 * file that parses without damage, and a second Open must stay quiet. Settings is shared by the
 * whole process, so tests return it to its memory-only state.
 */
#include <climits>
#include <map>

#include "engine/storage/settings.h"
#include "engine/storage/settings_text.h"
#include "storage_fixture.h"

namespace {

using eng::Settings;
using storage_test::FilesStartingWith;
using storage_test::LogCapture;
using storage_test::ReadFile;
using storage_test::ScratchDir;
using storage_test::WriteFile;

using Values = std::map<std::string, int>;

struct DamageCase {
  std::string name;
  std::string bytes;  // settings.ini as found at start-up
  Values kept;        // what must still read back
  bool flagged;       // whether it counts as damaged
};

std::vector<DamageCase> Cases() {
  // The explicit length keeps the NUL bytes, at the first of which a plain C string would end. The
  // literal is split after \x7f because E is a hex digit and would be taken into the escape; the
  // byte order mark below is split before "coin" for the same reason.
  const std::string garbage(
      "\x7f"
      "ELF\x02\x01\x00\x00\xff\xfe=\x01\x00\x9c\n\x00\x00\x00\x13\x37",
      21);
  // A repeated key counts as damage even though its last good value wins: coin=1 then coin=3 reads
  // as 3, while coin=1 then coin=lots stays 1. Numbers outside int are dropped, not clamped:
  // 2147483647 is kept, 2147483648 leaves no key at all.
  return {
      {"comments and blank lines", "# saved\n\ncoin=5\n   # indented note\nhp=-3\n", {{"coin", 5}, {"hp", -3}}, false},
      {"CRLF line ends", "coin=5\r\nhp=3\r\n", {{"coin", 5}, {"hp", 3}}, false},
      {"whitespace around key and value", "  coin =  5 \n\thp\t=\t3\t\n", {{"coin", 5}, {"hp", 3}}, false},
      {"byte order mark from an editor",
       "\xEF\xBB\xBF"
       "coin=5\n",
       {{"coin", 5}},
       false},
      {"no newline at the end", "coin=5\nhp=3", {{"coin", 5}, {"hp", 3}}, false},
      {"empty file", "", {}, false},
      {"binary garbage around a good line", garbage + "\ncoin=5\n" + garbage, {{"coin", 5}}, true},
      {"only binary garbage", garbage, {}, true},
      {"truncated last line", "coin=12\nhp=7\nscoreB", {{"coin", 12}, {"hp", 7}}, true},
      {"truncated value", "coin=12\nhp=", {{"coin", 12}}, true},
      {"not numbers", "coin=abc\nhp=3\nmass=4x\nspeed=1.5\narrow=0x10\n", {{"hp", 3}}, true},
      {"outside int range",
       "coin=2147483648\nhp=-2147483649\nmass=2147483647\nlow=-2147483648\nhuge=99999999999999999999\n",
       {{"mass", INT_MAX}, {"low", INT_MIN}},
       true},
      {"duplicate keys keep the last", "coin=1\nhp=2\ncoin=3\n", {{"coin", 3}, {"hp", 2}}, true},
      {"a bad repeat keeps the good value", "coin=1\ncoin=lots\n", {{"coin", 1}}, true},
      {"empty keys", "=5\n   =6\nhp=1\n", {{"hp", 1}}, true},
      {"key with a space", "my key=5\nhp=1\n", {{"hp", 1}}, true},
      {"key with '=' signs", "a=b=3\nc==4\nhp=1\n", {{"hp", 1}}, true},
      {"larger than any real settings file", "coin=5\n" + std::string(3u << 20, 'x'), {{"coin", 5}}, true},
  };
}

class SettingsDamageTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings::UseMemoryOnly(); }
  void TearDown() override { Settings::UseMemoryOnly(); }
};

TEST_F(SettingsDamageTest, KeepsWhatParsesAndTheDamagedFileBesideIt) {
  for (const DamageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir / "settings.ini";
    WriteFile(path, c.bytes);
    LogCapture log;
    // Damage is not a failure to open: the call returns true for every case in the table.
    ASSERT_TRUE(Settings::Open(dir.path()));

    for (const auto& [key, value] : c.kept) EXPECT_EQ(Settings::GetInt(key), value) << key;
    // Besides the keys spelled out in the table, this tries "my", "a" and "c", which a looser
    // parser could make out of "my key=5", "a=b=3" and "c==4". GetInt gives 0 for a missing key,
    // so HasKey is needed to tell a dropped key from a stored zero.
    for (const char* other : {"coin", "hp", "mass", "low", "speed", "arrow", "huge", "scoreB", "my", "a", "c"}) {
      if (c.kept.count(other) == 0) {
        EXPECT_FALSE(Settings::HasKey(other)) << other;
        EXPECT_EQ(Settings::GetInt(other), 0) << other;
      }
    }

    // Listed before Close, so the copy must already exist once Open has returned.
    const std::vector<std::string> copies = FilesStartingWith(dir.path(), "settings.ini.corrupt-");
    if (c.flagged) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(ReadFile(dir / copies[0]), c.bytes) << "the copy holds the damaged bytes unchanged";
      ASSERT_EQ(log.lines().size(), 1u) << log.Joined();
      EXPECT_NE(log.lines()[0].find(path), std::string::npos) << log.lines()[0];
      EXPECT_NE(log.lines()[0].find(copies[0]), std::string::npos) << log.lines()[0];
    } else {
      EXPECT_TRUE(copies.empty());
      EXPECT_TRUE(log.lines().empty()) << log.Joined();
    }

    // Whatever was found, the file on disk is now clean and holds the kept values.
    Settings::Close();
    const eng::ParsedSettings onDisk = eng::ParseSettingsText(ReadFile(path));
    EXPECT_FALSE(onDisk.Damaged());
    // Comparing whole maps also catches stray keys that the list above does not name.
    EXPECT_EQ(onDisk.values, c.kept);

    // And the next start finds nothing to complain about.
    log.Clear();
    ASSERT_TRUE(Settings::Open(dir.path()));
    EXPECT_TRUE(log.lines().empty()) << log.Joined();
    // Still 1 for a damaged case and 0 for the others: reopening the rewritten file makes no
    // further copy.
    EXPECT_EQ(FilesStartingWith(dir.path(), "settings.ini.corrupt-").size(), copies.size());
    Settings::Close();
  }
}

TEST_F(SettingsDamageTest, EachDamagedFileGetsItsOwnCopy) {
  ScratchDir dir;
  LogCapture log;
  // The same file name is damaged twice in one folder, so the second copy must take a new name
  // instead of replacing the first.
  for (const std::string bytes : {"coin=1\ngarbage one\n", "coin=2\ngarbage two\n"}) {
    WriteFile(dir / "settings.ini", bytes);
    ASSERT_TRUE(Settings::Open(dir.path()));
    Settings::Close();
  }
  const std::vector<std::string> copies = FilesStartingWith(dir.path(), "settings.ini.corrupt-");
  ASSERT_EQ(copies.size(), 2u);
  std::vector<std::string> contents = {ReadFile(dir / copies[0]), ReadFile(dir / copies[1])};
  // The listing is sorted by file name, which need not follow the order of the two rounds, so the
  // contents are sorted before comparing.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"coin=1\ngarbage one\n", "coin=2\ngarbage two\n"}));
  EXPECT_EQ(log.lines().size(), 2u) << log.Joined();
}

}  // namespace
