/*
 * Checks which source wins when Config looks up a key, how it treats malformed lines in
 * config.ini, and what a second Load does to the first. Config is static state shared by the whole
 * process, so the fixture resets it around each test. The tests write a file into a scratch
 * folder, set defaults, call Load with the folder, then read back through Get and look at the
 * captured log lines.
 */
#include "engine/storage/config.h"

#include "storage_fixture.h"

namespace {

using eng::Config;
using storage_test::FilesStartingWith;
using storage_test::LogCapture;
using storage_test::ReadFile;
using storage_test::ScratchDir;
using storage_test::WriteFile;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Config::Reset(); }
  void TearDown() override { Config::Reset(); }
};

TEST_F(ConfigTest, OverrideBeatsFileBeatsDefault) {
  ScratchDir dir;
  // The store_host value is followed by a space and a CR, and has a space on each side of its '=';
  // the value read back must hold none of them.
  const std::string fileText =
      "# local test identifiers\n"
      "store_host = files.example.org \r\n"
      "ad_unit=unit/with==signs\n"
      "empty_value=\n";
  WriteFile(dir / "config.ini", fileText);
  Config::SetDefault("store_host", "default.example.org");
  Config::SetDefault("app_id", "app.default");
  // Differs from the file's empty value, so the check can tell a key that is present but empty
  // from one that falls back.
  Config::SetDefault("empty_value", "not empty");
  LogCapture log;
  Config::Load(dir.path());

  EXPECT_EQ(Config::Get("store_host"), "files.example.org");
  EXPECT_EQ(Config::Get("ad_unit"), "unit/with==signs");  // split at the first '=' only
  EXPECT_EQ(Config::Get("empty_value"), "");              // present in the file, even if empty
  EXPECT_EQ(Config::Get("app_id"), "app.default");
  EXPECT_EQ(Config::Get("unknown"), "");
  Config::Set("store_host", "override.example.org");
  EXPECT_EQ(Config::Get("store_host"), "override.example.org");
  EXPECT_TRUE(log.lines().empty()) << log.Joined();

  // Reading never writes: the file and the folder are exactly as they were.
  EXPECT_EQ(ReadFile(dir / "config.ini"), fileText);
  // An empty prefix matches every name, so this lists the whole folder.
  EXPECT_EQ(FilesStartingWith(dir.path(), ""), std::vector<std::string>{"config.ini"});
}

TEST_F(ConfigTest, BadLinesAreSkippedWithOneMessageThatShowsNoValues) {
  ScratchDir dir;
  // The four middle lines are bad: no '=', no key, a key with a space, and control bytes in the
  // value. A good line stands on either side, so reading must carry on past the bad ones.
  WriteFile(dir / "config.ini",
            "leaderboard=board-secret-1\n"
            "just some words\n"
            "=orphan-value\n"
            "two words=x\n"
            "binary=\x01\x02\x03\n"
            "app_id = app-secret-2\n");
  Config::SetDefault("binary", "fallback");
  LogCapture log;
  Config::Load(dir.path());
  EXPECT_EQ(Config::Get("leaderboard"), "board-secret-1");
  EXPECT_EQ(Config::Get("app_id"), "app-secret-2");
  EXPECT_EQ(Config::Get("binary"), "fallback");
  EXPECT_EQ(Config::Get("two words"), "");
  ASSERT_EQ(log.lines().size(), 1u) << log.Joined();
  EXPECT_NE(log.lines()[0].find(dir / "config.ini"), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("4 bad line"), std::string::npos) << log.lines()[0];
  // Both good values contain "secret" and one bad line contains "orphan", so a message that quoted
  // file contents would be caught here.
  EXPECT_EQ(log.lines()[0].find("secret"), std::string::npos) << log.lines()[0];
  EXPECT_EQ(log.lines()[0].find("orphan"), std::string::npos) << log.lines()[0];
}

TEST_F(ConfigTest, MissingFileIsSilentAndForgetsAnEarlierLoad) {
  ScratchDir withFile;
  ScratchDir without;
  WriteFile(withFile / "config.ini", "store_host=files.example.org\n");
  Config::SetDefault("store_host", "default.example.org");
  LogCapture log;
  Config::Load(withFile.path());
  EXPECT_EQ(Config::Get("store_host"), "files.example.org");
  // The second folder has no config.ini, so the value from the first load must go while the
  // default set before both loads stays.
  Config::Load(without.path());
  EXPECT_EQ(Config::Get("store_host"), "default.example.org");
  EXPECT_TRUE(log.lines().empty()) << log.Joined();
  EXPECT_TRUE(FilesStartingWith(without.path(), "").empty()) << "Load must not create config.ini";
}

}  // namespace
