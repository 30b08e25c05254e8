// A leaderboard answer is read field by field: anything missing or of the wrong
// kind makes the whole answer unreadable (the screen then goes offline), never a
// crash or half a board.
#include <gtest/gtest.h>

#include "engine/services/online_games.h"

using namespace eng;
using json = nlohmann::json;

namespace {

TEST(BoardAnswer, AGoodAnswerGivesRowsAndTheOwnRank) {
  BoardAnswer a;
  std::string why;
  ASSERT_TRUE(ParseBoardAnswer(json::parse(R"({"entries":[{"rank":1,"name":"Ann","score":9},
      {"rank":2,"name":"Bo","score":7}],"me":{"rank":2,"score":7}})"),
                               &a, &why))
      << why;
  ASSERT_EQ(a.rows.size(), 2u);
  EXPECT_EQ(a.rows[0].name, "Ann");
  EXPECT_EQ(a.rows[0].score, 9);
  EXPECT_FALSE(a.rows[0].mine);
  EXPECT_EQ(a.rows[1].rank, 2);
  EXPECT_TRUE(a.rows[1].mine);
  EXPECT_EQ(a.myRank, 2);
  EXPECT_EQ(a.myScore, 7);
  ASSERT_TRUE(ParseBoardAnswer(json::parse(R"({"entries":[],"me":null})"), &a, &why));
  EXPECT_EQ(a.myRank, 0);
}

TEST(BoardAnswer, EveryMissingOrWrongFieldMakesItUnreadable) {
  const char* bad[] = {
      R"({})",
      R"([])",
      R"("entries")",
      R"({"entries":{}})",
      R"({"entries":[{"name":"Ann","score":9}]})",
      R"({"entries":[{"rank":1,"score":9}]})",
      R"({"entries":[{"rank":1,"name":"Ann"}]})",
      R"({"entries":[{"rank":1,"name":"Ann","score":"9"}]})",
      R"({"entries":[{"rank":1,"name":"Ann","score":9.5}]})",
      R"({"entries":[{"rank":1,"name":7,"score":9}]})",
      R"({"entries":[{"rank":0,"name":"Ann","score":9}]})",
      R"({"entries":[{"rank":1,"name":"Ann","score":-1}]})",
      R"({"entries":[{"rank":1,"name":"Ann","score":18446744073709551615}]})",
      R"({"entries":[7]})",
      R"({"entries":[],"me":{"rank":3}})",
      R"({"entries":[],"me":{"score":3}})",
      R"({"entries":[],"me":{"rank":"3","score":3}})",
      R"({"entries":[],"me":[1,2]})",
  };
  for (const char* text : bad) {
    BoardAnswer a;
    a.rows.push_back({});
    std::string why;
    EXPECT_FALSE(ParseBoardAnswer(json::parse(text), &a, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
    EXPECT_TRUE(a.rows.empty()) << text;
  }
}

}  // namespace
