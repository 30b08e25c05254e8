// Names on the leaderboard: UTF-8 kept whole up to 24 characters, nothing that
// could break the file or a terminal, and every row that would change is counted.
#include <gtest/gtest.h>

#include "engine/services/leaderboard_file.h"

using eng::CleanPlayerName;
using eng::LeaderboardTable;

TEST(LeaderboardNames, UnicodeIsKeptWholeAndCutOnACharacterBoundary) {
  std::string letters;  // 30 three-byte letters
  for (int k = 0; k < 30; ++k) letters += "\xe5\xbc\x93";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m", "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m"},
      {"O'Brien, Jr.", "O'Brien, Jr."},
      {letters, letters.substr(0, 24 * 3)},
      {std::string(30, 'a'), std::string(24, 'a')},
      {"  Ann  ", "Ann"},
      {"Bo\xff\xfe"
       "b",
       "Bob"},                     // not UTF-8: dropped
      {"Esc\x1b[31m", "Esc[31m"},  // controls dropped
      {"C1\xc2\x9b"
       "x",
       "C1x"},               // C1 control dropped
      {"ab\xe5\xbc", "ab"},  // a letter cut short at the end
      {"\x01\x02", "Player"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPlayerName(c.in), c.out) << testing::PrintToString(c.in);
}

// The same rule the games service refuses names by: something must show, and
// nothing may reorder or hide the names around it.
TEST(LeaderboardNames, InvisibleReorderingAndStackedMarksAreCleaned) {
  const std::string acute = "\xcc\x81";  // U+0301 combining acute
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\xe2\x80\x8b\xe2\x80\x8b", "Player"},  // U+200B only
      {"\xef\xbb\xbf \xc2\xa0", "Player"},     // BOM, space, no-break space
      {"\xe3\x80\x80\xe3\x80\x80", "Player"},  // ideographic spaces
      {"Ann\xe2\x80\xae"
       "evil",
       "Annevil"},                                     // U+202E right-to-left override dropped
      {"\xe2\x81\xa7x\xe2\x81\xa9", "x"},              // isolates dropped
      {"\xf3\xa0\x81\x81\xf3\xa0\x81\x82", "Player"},  // tag characters only
      {"a" + acute + acute, "a" + acute + acute},      // two marks stay (Vietnamese has two)
      {"a" + acute + acute + acute + acute + "b", "a" + acute + acute + "b"},
      {acute + acute + acute, "Player"},       // marks on nothing
      {"Vi\xe1\xbb\x87t", "Vi\xe1\xbb\x87t"},  // a precomposed letter is a letter
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPlayerName(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(LeaderboardNames, RowsThatWouldNotComeBackAsWrittenAreCounted) {
  struct Case {
    const char* name;
    std::string text;
    int bad, merged, changed;
  };
  const Case cases[] = {
      {"clean", "B 5 p1 Ann\nB 4 p2 Zo\xc3\xab\nC 5 p1 Ann\n", 0, 0, 0},
      {"two rows of a player", "B 5 p1 Ann\nB 9 p1 Ann\n", 0, 1, 0},
      {"too long", "B 5 p1 " + std::string(25, 'x') + "\n", 0, 0, 1},
      {"not UTF-8", "B 5 p1 A\xffnn\n", 0, 0, 1},
      {"bad line", "B x p1 Ann\n", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LeaderboardTable::Parsed p = LeaderboardTable::Parse(c.text);
    EXPECT_EQ(p.badLines, c.bad);
    EXPECT_EQ(p.mergedRows, c.merged);
    EXPECT_EQ(p.changedNames, c.changed);
    EXPECT_EQ(p.Lossy(), c.bad + c.merged + c.changed > 0);
  }
}

// Every control byte goes, DEL (0x7F) and the C1 range (U+0080..U+009F) with the
// C0 range, wherever it sits in the name; the printable neighbours of each
// stay. A name made only of them is "Player".
TEST(LeaderboardNames, EveryControlCharacterIsDroppedAndItsNeighboursKept) {
  std::vector<std::string> controls;
  for (int b = 0; b < 0x20; ++b) controls.push_back(std::string(1, static_cast<char>(b)));
  controls.push_back("\x7f");
  for (int b = 0x80; b < 0xA0; ++b) controls.push_back(std::string("\xc2") + static_cast<char>(b));
  for (const std::string& c : controls) {
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_EQ(CleanPlayerName("Ann" + c + "ie"), "Annie");
    EXPECT_EQ(CleanPlayerName("Bob" + c), "Bob");
    EXPECT_EQ(CleanPlayerName(c + "Cy"), "Cy");
    EXPECT_EQ(CleanPlayerName(c + c), "Player");
  }
  // The printable characters next to the control ranges are names' own.
  const std::string kept[] = {" ~", "~", "\xc2\xa0!", "\xc2\xa1", "\xc3\xbf"};
  for (const std::string& k : kept) EXPECT_EQ(CleanPlayerName("Di" + k), "Di" + k) << testing::PrintToString(k);

  // Through the table and its file: the row written comes back as one clean line.
  LeaderboardTable table;
  ASSERT_TRUE(table.Submit("B", "p1",
                           "Ev\x7f"
                           "e\tl\x1b[2Jyn\x7f",
                           7));
  const std::string text = table.Format();
  EXPECT_NE(text.find("B 7 p1 Evel[2Jyn\n"), std::string::npos) << testing::PrintToString(text);
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(ch == '\n' || (u >= 0x20 && u != 0x7f)) << "byte " << int(u) << " in " << testing::PrintToString(text);
  }
  const LeaderboardTable::Parsed back = LeaderboardTable::Parse(text);
  EXPECT_FALSE(back.Lossy());
  ASSERT_EQ(back.table.Top("B", 5).size(), 1u);
  EXPECT_EQ(back.table.Top("B", 5)[0].name, "Evel[2Jyn");
}
