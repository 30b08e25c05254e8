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
  // No row says whose it is; the mark comes from the "me" object, whose rank 2 and score 7 fit the
  // second row.
  EXPECT_TRUE(a.rows[1].mine);
  EXPECT_EQ(a.myRank, 2);
  EXPECT_EQ(a.myScore, 7);
  // The same answer object is used again, so the parser has to clear what it held: myRank goes
  // from 2 back to 0, which stands for no rank. A null "me" is valid.
  ASSERT_TRUE(ParseBoardAnswer(json::parse(R"({"entries":[],"me":null})"), &a, &why));
  EXPECT_EQ(a.myRank, 0);
}

TEST(BoardAnswer, EveryMissingOrWrongFieldMakesItUnreadable) {
  // Each text is valid JSON, so it is the field checks that must refuse it. The cases run from a
  // wrong outer shape through missing fields and wrong types to values out of range: ranks start
  // at 1, scores are whole and not negative, and 18446744073709551615 is too large for a signed
  // 64-bit number.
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
    // A row is put in first, so the check for empty rows proves that a failed parse clears old
    // ones and does not merely leave them.
    a.rows.push_back({});
    std::string why;
    EXPECT_FALSE(ParseBoardAnswer(json::parse(text), &a, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
    EXPECT_TRUE(a.rows.empty()) << text;
  }
}

TEST(BoardAnswer, WatchableRunsAndVerifiedMarksAreReadAndOnlyWellFormedIdsOffered) {
  BoardAnswer a;
  std::string why;
  // The accepted shape is shown by 32 lower-case letters; the third row below has the right length
  // but upper case.
  const std::string id(32, 'a');
  // An id of the wrong shape is milder than a wrong field in the test above: the row stays, its
  // replayId is left empty, and the answer as a whole is still accepted.
  ASSERT_TRUE(ParseBoardAnswer(json::parse(R"({"verifies_runs":true,"entries":[
      {"rank":1,"name":"Ann","score":9,"verified":true,"replay_id":")" +
                                           id + R"("},
      {"rank":2,"name":"Bo","score":8,"verified":false,"replay_id":"../../etc"},
      {"rank":3,"name":"Cy","score":7,"replay_id":")" +
                                           std::string(32, 'A') + R"("}]})"),
                               &a, &why))
      << why;
  ASSERT_EQ(a.rows.size(), 3u);
  EXPECT_TRUE(a.verifiesRuns);
  EXPECT_EQ(a.rows[0].replayId, id);
  // Only an explicit "verified": false sets this flag. Both true and a missing field leave it off.
  EXPECT_FALSE(a.rows[0].unverified);
  EXPECT_EQ(a.rows[1].replayId, "");  // not an id of the service's shape: no watch button
  EXPECT_TRUE(a.rows[1].unverified);
  EXPECT_EQ(a.rows[2].replayId, "");   // upper case is not the service's either
  EXPECT_FALSE(a.rows[2].unverified);  // an older service says nothing: nothing is marked
}

TEST(BoardAnswer, VerifiedScoresComeFirstAndUnverifiedOnesFollowMarkedAndUnranked) {
  BoardAnswer verified, plain;
  std::string why;
  ASSERT_TRUE(ParseBoardAnswer(json::parse(R"({"verified_only":true,"verifies_runs":true,"entries":[
      {"rank":1,"name":"Ann","score":9,"verified":true},{"rank":2,"name":"Bo","score":5,"verified":true}]})"),
                               &verified, &why));
  ASSERT_TRUE(ParseBoardAnswer(json::parse(R"({"verifies_runs":true,"entries":[
      {"rank":1,"name":"Liar","score":99,"verified":false},{"rank":2,"name":"Ann","score":9,"verified":true},
      {"rank":3,"name":"Bo","score":6,"verified":false},{"rank":4,"name":"Bo","score":5,"verified":true}]})"),
                               &plain, &why));
  // The verified rows come first with their own ranks. From the plain board only the unverified
  // rows follow, in their order there and with rank 0, so its verified Ann and Bo do not appear
  // twice. Bo's unverified 6 stays, although Bo already has a verified 5.
  std::vector<LeaderboardRow> rows = VerifiedFirst(verified, plain, 10);
  struct Want {
    int64_t rank;
    const char* name;
    int64_t score;
    bool unverified;
  } want[] = {{1, "Ann", 9, false}, {2, "Bo", 5, false}, {0, "Liar", 99, true}, {0, "Bo", 6, true}};
  // The loop indexes want by the number of rows, so the sizes must match before it runs.
  ASSERT_EQ(rows.size(), std::size(want));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].rank, want[i].rank) << i;
    EXPECT_EQ(rows[i].name, want[i].name) << i;
    EXPECT_EQ(rows[i].score, want[i].score) << i;
    EXPECT_EQ(rows[i].unverified, want[i].unverified) << i;
  }
  // The last argument caps the merged list as a whole: the four rows above are cut to three.
  EXPECT_EQ(VerifiedFirst(verified, plain, 3).size(), 3u);
}

}  // namespace
