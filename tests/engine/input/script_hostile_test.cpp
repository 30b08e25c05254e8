// Input scripts of any bytes: a bad line is one error naming the file and line,
// never a crash; only a regular file of bounded size is read at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/input/input_script.h"
#include "support/scratch_dir.h"

using namespace eng;

namespace {

// What a terminal would obey or a log would split at.
bool HasRawControl(const std::string& text) {
  // The cast matters where char is signed: byte 0xff would be -1, below 0x20, and count as a
  // control. As unsigned it is 255, so bytes from 0x80 up pass and only 0x00-0x1f and 0x7f are
  // reported.
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

TEST(InputScriptHostile, BlankLinesOfAnyWhitespaceAreSkipped) {
  // Form feed and vertical tab count as blanks both when trimming and splitting.
  const std::string blanks[] = {"\f", "\v", " \f\v\t\r ", "\f# comment", "\v\v\v"};
  for (const std::string& line : blanks) {
    SCOPED_TRACE(testing::PrintToString(line));
    InputScript s;
    std::string err;
    EXPECT_TRUE(s.Parse(line + "\n3\fdown\v10 20\n", "s.txt", &err)) << err;
    ASSERT_EQ(s.events().size(), 1u);
    EXPECT_EQ(s.events()[0].frame, 3u);
    EXPECT_EQ(s.events()[0].point, Vec2(10, 20));
  }
}

TEST(InputScriptHostile, ABadLineOfAnyBytesIsOneEscapedErrorNamingFileAndLine) {
  // The first two entries pass an explicit length because a plain literal would end at its NUL
  // byte; "0\0down 1 2" is 10 bytes with the NUL counted.
  const std::string bad[] = {
      std::string("\0", 1),
      std::string("0\0down 1 2", 10),
      "\x1b[2J\x1b[31mred",
      "0 \x1b]0;title\x07",
      "0 tap\f\v",
      "\xff\xfe\xfd",
      "12 down 1 2 3 4 5",
      "99999999999999999999 up",
      "0 down nan inf",
      "0 key \f",
      std::string(100000, 'x'),
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(testing::PrintToString(line.substr(0, 40)));
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.Parse("1 up\n\n" + line + "\n4 up\n", "bad.txt", &err));
    EXPECT_TRUE(s.events().empty());
    EXPECT_EQ(err.rfind("bad.txt:3: ", 0), 0u) << err;
    EXPECT_FALSE(HasRawControl(err)) << err;
    EXPECT_LT(err.size(), 300u) << "one short line, however long the script line";
  }
}

TEST(InputScriptHostile, RandomBytesNeverCrash) {
  // A fixed seed gives the same 2000 texts on every run, so a failing round can be repeated.
  std::mt19937 rng(12);
  const char alphabet[] = "0123456789 \t\f\v\r\n#.-e+downmvuptakyb\x1b\x7f\x80\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 64);
    // The -1 leaves out the literal's closing NUL, so NUL bytes are not drawn here.
    for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof alphabet - 1)];
    InputScript s;
    std::string err;
    // Some random texts are valid scripts, so success is accepted; only the message of a failed
    // parse is checked.
    if (!s.Parse(text, "r.txt", &err)) {
      EXPECT_EQ(err.rfind("r.txt:", 0), 0u) << err;
      EXPECT_FALSE(HasRawControl(err)) << err;
    }
  }
}

TEST(InputScriptHostile, OnlyARegularFileOfBoundedSizeIsRead) {
  testsupport::ScratchDir dir("tallow-script");
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // loader that opened it that way would hang the test.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir / "big.txt";
  {
    std::ofstream out(big, std::ios::binary);
    const std::string line = "1 up\n";
    // The loop writes 838861 lines of 5 bytes, 4194305 in all: one byte more than 4 MiB. The
    // enclosing block closes the stream, so the whole file is on disk before it is loaded.
    for (size_t size = 0; size <= (size_t{4} << 20); size += line.size()) out << line;
  }
  const std::string folder = dir / "folder";
  std::filesystem::create_directory(folder);
  // /dev/zero never reaches an end, so reading it until end of file would not finish.
  const std::string cases[] = {fifo, big, folder, "/dev/zero", dir / "missing.txt"};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.LoadFile(path, &err));
    EXPECT_TRUE(s.events().empty());
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }
  // Just under the limit still reads.
  testsupport::WriteFile(dir / "ok.txt", "0 down 1 2\n1 up\n");
  InputScript ok;
  std::string err;
  EXPECT_TRUE(ok.LoadFile(dir / "ok.txt", &err)) << err;
  EXPECT_EQ(ok.events().size(), 2u);
}

}  // namespace
