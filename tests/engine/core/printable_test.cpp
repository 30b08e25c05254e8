// Text from outside the game shown on a terminal: controls escaped, letters kept.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/printable.h"

namespace {

TEST(Printable, EscapesControlsAndBrokenBytesKeepsLetters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"two\nlines\r", "two\\x0alines\\x0d"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"Zo\xc3\xab \xe5\xbc\x93", "Zo\xc3\xab \xe5\xbc\x93"},  // UTF-8 letters stay
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                     // C1 CSI
      {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"cut \xe2\x82", "cut \\xe2\\x82"},   // sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(eng::Printable(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Printable, CutsOnACharacterBoundary) {
  EXPECT_EQ(eng::Printable("abcdef", 4), "abcd...");
  EXPECT_EQ(eng::Printable("abcd", 4), "abcd");
  EXPECT_EQ(eng::Printable("ab\xc3\xab", 3), "ab...");  // never half of a letter
}

TEST(Printable, LogLinesAreEscapedOnceForEverySink) {
  std::vector<std::string> seen;
  eng::LogSink previous = eng::SetLogSink([&](const std::string& line) { seen.push_back(line); }, true);
  eng::Log("script '\x1b]0;owned\x07' failed");
  eng::SetLogSink(std::move(previous));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "script '\\x1b]0;owned\\x07' failed");
}

}  // namespace
