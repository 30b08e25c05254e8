/*
 * Checks the leaderboard table purely in memory, with no file or game world. Rows enter through
 * Submit or Parse, Top and RankOf read the ranking back, and Format turns the table into text that
 * Parse accepts again. Submit refuses bad ids outright, while Parse skips a bad line, counts it
 * and goes on.
 */
#include <gtest/gtest.h>

#include "engine/services/leaderboard_file.h"

using eng::LeaderboardEntry;
using eng::LeaderboardTable;

TEST(LeaderboardTable, KeepsEachPlayersBestScore) {
  LeaderboardTable t;
  EXPECT_TRUE(t.Submit("board", "p1", "Ann", 12));
  EXPECT_FALSE(t.Submit("board", "p1", "Ann", 7));  // worse: nothing changes
  EXPECT_FALSE(t.Submit("board", "p1", "Ann", 12));
  EXPECT_TRUE(t.Submit("board", "p1", "Ann", 20));
  ASSERT_EQ(t.Top("board", 10).size(), 1u);
  EXPECT_EQ(t.Top("board", 10)[0].score, 20);
}

TEST(LeaderboardTable, TopIsBestFirstWithTiesInPlayerOrder) {
  LeaderboardTable t;
  // Submitted out of order, so the tie at 5 cannot come out right by insertion order alone.
  t.Submit("board", "c", "Cy", 5);
  t.Submit("board", "a", "Al", 9);
  t.Submit("board", "b", "Bo", 5);
  t.Submit("other", "z", "Zed", 100);  // another board stays apart
  const std::vector<LeaderboardEntry> top = t.Top("board", 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].playerId, "a");
  EXPECT_EQ(top[1].playerId, "b");
  EXPECT_EQ(top[2].playerId, "c");
  EXPECT_EQ(t.Top("board", 2).size(), 2u);
  // Tied players do not share a rank: c has b's score but stands third. A player without a row on
  // the board gets 0.
  EXPECT_EQ(t.RankOf("board", "c"), 3);
  EXPECT_EQ(t.RankOf("board", "z"), 0);
}

TEST(LeaderboardTable, TextRoundTripsSorted) {
  LeaderboardTable t;
  t.Submit("B2", "p1", "Ann Lee", 3);
  t.Submit("B1", "p2", "Bo", 40);
  t.Submit("B1", "p3", "Cy", 41);
  const std::string text = t.Format();
  // Skips the first line, which Format writes ahead of the rows. Boards come in id order, best
  // score first within each, and a name may hold spaces because it runs to the line's end.
  EXPECT_EQ(text.substr(text.find('\n') + 1), "B1 41 p3 Cy\nB1 40 p2 Bo\nB2 3 p1 Ann Lee\n");
  LeaderboardTable::Parsed back = LeaderboardTable::Parse(text);
  EXPECT_EQ(back.badLines, 0);
  EXPECT_EQ(back.table.Format(), text);
}

TEST(LeaderboardTable, DamagedLinesAreSkippedAndCounted) {
  const std::string text =
      "# comment\n"
      "B1 10 p1 Ann\r\n"                 // CRLF is fine
      "B1 x p2 Bo\n"                     // not a number
      "B1 99999999999999999999 p3 Cy\n"  // outside 64 bits
      "B/1 5 p4 Di\n"                    // board id with a slash
      "B1 5\n"                           // no player
      "\x01\x02garbage\n"
      "B1 5 p5 Na\x07me\n"  // control character in the name
      "\n"
      "B1 8 p1 Ann\n";  // repeated player: the better score stays
  LeaderboardTable::Parsed parsed = LeaderboardTable::Parse(text);
  // Six are bad: the two unusable scores, the slash, the missing player, the garbage and the
  // control character. The comment, the blank line and the repeated player do not count.
  EXPECT_EQ(parsed.badLines, 6);
  const auto top = parsed.table.Top("B1", 10);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].score, 10);
}

TEST(LeaderboardTable, RefusesIdsThatCouldBreakTheFile) {
  LeaderboardTable t;
  EXPECT_FALSE(t.Submit("", "p", "x", 1));
  EXPECT_FALSE(t.Submit("a b", "p", "x", 1));
  EXPECT_FALSE(t.Submit("a\nb", "p", "x", 1));
  EXPECT_FALSE(t.Submit("board", "p q", "x", 1));
  EXPECT_TRUE(t.empty());
  // Dropping the newline joins the name into "EvilB1 999 q X", so its second half cannot become a
  // row of its own.
  EXPECT_TRUE(t.Submit("board", "p", "Evil\nB1 999 q X", 1));  // the name is cleaned, not trusted
  EXPECT_EQ(t.Format().substr(t.Format().find('\n') + 1), "board 1 p EvilB1 999 q X\n");
  // A name with nothing left after cleaning gets a default.
  EXPECT_EQ(eng::CleanPlayerName("  \t "), "Player");
}
