// Damaged or unusable save data never stops the game: it starts, says what is
// wrong in one line, and plays the duel to the end (exit 0, every frame run).
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/storage/settings_text.h"
#include "program_run.h"

namespace {

using namespace soak;

constexpr int kFrames = 1200;

// Lines of standard error about the save data (settings, config, profile files).
int DataLines(const std::string& err, const std::string& folder) {
  int n = 0;
  for (const std::string& line : Lines(err))
    if (line.find(folder) != std::string::npos) ++n;
  return n;
}

// Bytes no text editor wrote: control characters, a NUL, bytes that are not UTF-8.
constexpr char kGarbage[] = "\x01\x02\xff\xfe binary\0junk\n";

Result Play(const fs::path& data, const fs::path& scratch, As as = As::kSelf) {
  return RunProgram({"--headless", "--autoplay", "--data-dir", data.string(), "--frames", std::to_string(kFrames),
                     "--seed", "3", "--summary", "-"},
                    scratch, as);
}

void ExpectPlayed(const Result& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Numbers(r.out)["frames"], kFrames) << r.out;
}

struct Damage {
  const char* name;
  std::string text;
};

TEST(BadData, DamagedSettingsFileIsSaidOnceKeptAsideAndRewritten) {
  NEED_PROGRAM();
  const Damage cases[] = {
      {"garbage bytes", std::string(kGarbage, sizeof kGarbage - 1)},
      {"half a file", "coin=12\nscoreBest=3\nhpPoi"},
      {"bad lines among good", "coin=40\nnot a line\nhpPoint=abc\nscoreBest=99999999999999\n"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    TempDir dir("corrupt");
    const fs::path data = dir.path / "data";
    fs::create_directories(data);
    { std::ofstream(data / "settings.ini", std::ios::binary) << d.text; }
    Result r = Play(data, dir.path);
    ExpectPlayed(r);
    EXPECT_EQ(DataLines(r.err, data.string()), 1) << r.err;
    // The game's own file is whole again, and the damaged one is kept beside it.
    EXPECT_FALSE(eng::ParseSettingsText(Slurp(data / "settings.ini")).Damaged()) << Slurp(data / "settings.ini");
    int kept = 0;
    for (const auto& e : fs::directory_iterator(data))
      kept += e.path().filename().string().rfind("settings.ini.corrupt", 0) == 0;
    EXPECT_EQ(kept, 1);
  }
}

TEST(BadData, UnusableDataFolderIsSaidOnceAndTheGamePlaysFromMemory) {
  NEED_PROGRAM();
  TempDir dir("unusable");
  const fs::path file = dir.path / "a_file";
  { std::ofstream(file) << "not a folder\n"; }
  const fs::path readOnly = dir.path / "read_only";
  fs::create_directories(readOnly);
  // Readable and enterable by anyone, writable by no one: the superuser would
  // write there anyway, so that case runs the program as an unprivileged user.
  const fs::perms rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(readOnly, rx);
  fs::permissions(dir.path, rx | fs::perms::owner_write);  // the unprivileged run must reach it
  struct Case {
    const char* name;
    fs::path data;
    As as;
  };
  const Case cases[] = {
      {"a file where the folder should be", file / "data", As::kSelf},
      {"a folder no one may create", "/proc/self/tallow_data", As::kSelf},
      {"a read-only folder", readOnly, As::kUnprivileged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Play(c.data, dir.path, c.as);
    ExpectPlayed(r);
    EXPECT_EQ(DataLines(r.err, c.data.string()), 1) << r.err;
    EXPECT_FALSE(fs::exists(c.data / "settings.ini")) << "nothing can have been written there";
  }
}

}  // namespace
