// The input script's text form: what parses, and what a bad line says.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/input/input_script.h"

using namespace eng;
using Kind = ScriptEvent::Kind;

namespace {

TEST(InputScript, ReadsEveryEventKindCommentsAndBlankLines) {
  InputScript s;
  std::string err;
  ASSERT_TRUE(
      s.Parse("# a tap on the shop button, then a draw\n"
              "\n"
              "12 tap Arrow (0)   # names may hold spaces\n"
              "3 down 640 360\n"
              "4 move 500.5 -20\n"
              "  5 up\n"
              "9 key back\n"
              "20 focus lost\n",
              "play.txt", &err))
      << err;
  const auto& e = s.events();
  // The script lists frames 12, 3, 4, 5, 9, 20, so the tap written first comes out fifth, at e[4].
  // The comment line and the blank line yield no event.
  ASSERT_EQ(e.size(), 6u);
  // Sorted by frame; the line stays for messages.
  EXPECT_EQ(e[0].kind, Kind::Down);
  EXPECT_EQ(e[0].frame, 3u);
  EXPECT_EQ(e[0].point, Vec2(640, 360));
  EXPECT_EQ(e[0].line, 4);
  EXPECT_EQ(e[1].kind, Kind::Move);
  // Points may be fractional or negative. Exact comparison works because 500.5 has an exact float
  // value.
  EXPECT_EQ(e[1].point, Vec2(500.5f, -20));
  EXPECT_EQ(e[2].kind, Kind::Up);
  EXPECT_EQ(e[3].kind, Kind::Back);
  EXPECT_EQ(e[3].frame, 9u);
  EXPECT_EQ(e[4].kind, Kind::Tap);
  // The name keeps its inner space but loses the blanks before the trailing # comment.
  EXPECT_EQ(e[4].target, "Arrow (0)");
  EXPECT_EQ(e[4].frame, 12u);
  EXPECT_EQ(e[5].kind, Kind::FocusLost);
  EXPECT_EQ(e[5].frame, 20u);
}

TEST(InputScript, EventsOfOneFrameKeepTheirOrder) {
  InputScript s;
  std::string err;
  // Frames 2, 1, 2 force a reorder, yet the two events of frame 2 must stay as written, up before
  // down. A sort that is not stable could swap them, turning a release and new press into a press
  // and release.
  ASSERT_TRUE(s.Parse("2 up\n1 down 1 1\n2 down 5 5\n", "x", &err)) << err;
  ASSERT_EQ(s.events().size(), 3u);
  EXPECT_EQ(s.events()[1].kind, Kind::Up);
  EXPECT_EQ(s.events()[2].kind, Kind::Down);
}

struct BadLine {
  const char* text;
  int line;
  const char* says;  // part of the message
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadLine's namespace.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.says; }

class InputScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptErrors, NameTheFileAndLine) {
  const BadLine& c = GetParam();
  InputScript s;
  std::string err;
  EXPECT_FALSE(s.Parse(c.text, "moves.txt", &err));
  EXPECT_NE(err.find("moves.txt:" + std::to_string(c.line) + ":"), std::string::npos) << err;
  EXPECT_NE(err.find(c.says), std::string::npos) << err;
  EXPECT_TRUE(s.events().empty()) << "a bad script plays nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptErrors,
    ::testing::Values(BadLine{"down 1 2\n", 1, "frame number"}, BadLine{"# ok\n1 up\n-3 up\n", 3, "frame number"},
                      BadLine{"1.5 up\n", 1, "frame number"}, BadLine{"7\n", 1, "expected down, move"},
                      BadLine{"1 down 640\n", 1, "needs x and y"}, BadLine{"1 move 640 abc\n", 1, "needs x and y"},
                      BadLine{"1 down 1 2 3\n", 1, "needs x and y"}, BadLine{"1 down nan 3\n", 1, "needs x and y"},
                      BadLine{"2 up now\n", 1, "takes nothing"}, BadLine{"2 key escape\n", 1, "a key is 'back'"},
                      BadLine{"3 tap\n", 1, "name of a UI object"}, BadLine{"3 text  \n", 1, "needs the text"},
                      BadLine{"3 focus\n", 1, "followed by 'lost'"},
                      BadLine{"3 focus gained\n", 1, "followed by 'lost'"},
                      BadLine{"1 up\n\n4 jump 3 3\n", 3, "unknown event 'jump'"}));

TEST(InputScript, MissingFileIsAClearError) {
  InputScript s;
  std::string err;
  EXPECT_FALSE(s.LoadFile("/nonexistent/moves.txt", &err));
  EXPECT_NE(err.find("/nonexistent/moves.txt"), std::string::npos) << err;
}

TEST(InputScript, LoadsFromAFile) {
  auto path = std::filesystem::temp_directory_path() / "tallow_input_script_test.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadFile opens it.
  std::ofstream(path) << "0 down 10 10\n1 up\n";
  InputScript s;
  std::string err;
  ASSERT_TRUE(s.LoadFile(path.string(), &err)) << err;
  EXPECT_EQ(s.events().size(), 2u);
  // source() must give back the path exactly as it was passed to LoadFile.
  EXPECT_EQ(s.source(), path.string());
  std::filesystem::remove(path);
}

}  // namespace
