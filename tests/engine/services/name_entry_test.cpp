// The name entry of the local games service: opened from the leaderboard's
// "change name", typed into through the input module as a keyboard or the page
// would, checked by the service's own rules, saved into player.ini whole.
#include <gtest/gtest.h>

#include "engine/core/name_rules.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/services/local_games.h"
#include "engine/services/name_entry.h"
#include "engine/storage/settings.h"
#include "local_game_run.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::Frames;
using service_test::GameRun;
using service_test::Inject;
using service_test::kBoard;
using service_test::ReadFile;
using service_test::ScratchDir;

namespace {

class NameEntryTest : public service_test::OnDiskSettingsTest {
 protected:
  // Opens the entry the way a player does: the board, then its button.
  static NameEntry& OpenFromTheBoard(GameRun& run) {
    run.games->ShowLeaderboardUI(kBoard);
    Inject(run.world, "1 tap leaderboardRename\n");
    Frames(run.world, 4);
    EXPECT_FALSE(run.games->showing()) << "the board closes at the tap";
    NameEntry& entry = NameEntries();
    EXPECT_TRUE(entry.showing());
    return entry;
  }
  static void Type(GameRun& run, const std::string& script) {
    Inject(run.world, script);
    for (int k = 0; k < 12; ++k) {
      run.games->Drain();
      run.world.Frame(1.f / 60);
    }
  }
  std::string Profile() { return ReadFile(dir / LocalGamesClient::kProfileFile); }
};

}  // namespace

TEST_F(NameEntryTest, ATypedNameIsSavedWholeAndSurvivesARestart) {
  // Keys of other services in the profile ride along through the rewrite.
  service_test::WriteFile(dir / LocalGamesClient::kProfileFile,
                          "id=00112233aabbccdd\nservice=http://127.0.0.1:1\nname=Archer 0011\n");
  {
    GameRun run;
    ASSERT_TRUE(run.SignIn());
    NameEntry& entry = OpenFromTheBoard(run);
    EXPECT_EQ(entry.text(), "Archer 0011");
    EXPECT_EQ(Time::scale(), 0.f) << "the game waits behind the entry";
    // The first letter replaces the shown name, as selected text would be.
    Type(run, "0 text Robim\n1 key backspace\n2 text n Hood\n4 key enter\n");
    EXPECT_FALSE(entry.showing());
    EXPECT_EQ(Time::scale(), 1.f);
    EXPECT_EQ(run.games->profile().name, "Robin Hood");
    EXPECT_EQ(Games::PlayerName(), "Robin Hood");
    const std::string file = Profile();
    EXPECT_NE(file.find("\nname=Robin Hood\n"), std::string::npos) << file;
    EXPECT_NE(file.find("id=00112233aabbccdd\n"), std::string::npos) << file;
    EXPECT_NE(file.find("service=http://127.0.0.1:1\n"), std::string::npos) << file;
  }
  GameRun again;
  ASSERT_TRUE(again.SignIn());
  EXPECT_EQ(again.games->profile().name, "Robin Hood");
  EXPECT_EQ(again.games->profile().id, "00112233aabbccdd");
}

TEST_F(NameEntryTest, BadNamesGetAReasonAndChangeNothing) {
  struct Case {
    const char* what;
    std::string typed;  // raw text handed to the input module, then Enter
    const char* says;   // "" when the name goes through
    const char* kept;   // the name afterwards
  } cases[] = {
      {"empty", "", "Type a name first.", nullptr},
      {"only spaces", "    ", "Type a name first.", nullptr},
      {"zero-width spaces", "\u200b\u200b", "needs a letter", nullptr},
      {"a direction override", "\u202eKing", "reorder", nullptr},
      {"a stack of marks", "a\u0301\u0301\u0301", "accents", nullptr},
      // Control characters never reach the name: the input drops them as typed.
      {"control characters",
       "Ro\x01"
       "b\x7f"
       "in\n\t",
       "", "Robin"},
      {"a broken UTF-8 byte",
       "Ro\xc3"
       "bin",
       "", "Robin"},
      // Typing stops at the limit with the reason; what fits is kept.
      {"too long", std::string(30, 'x'), "at most 24", nullptr},
  };
  GameRun run;
  ASSERT_TRUE(run.SignIn());
  const std::string before = run.games->profile().name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameEntry& entry = OpenFromTheBoard(run);
    auto& input = *run.world.GetModule<InputModule>();
    Type(run, "0 key backspace\n");  // clears the shown name
    run.world.Frame(1.f / 60);
    input.TextTyped(c.typed);  // as SDL or the page hands it over, bytes and all
    NameEntries().BeginFrame();
    const std::string afterTyping = entry.message();
    if (std::string(c.what) == "too long") {
      EXPECT_EQ(entry.text(), std::string(24, 'x'));
      EXPECT_NE(afterTyping.find(c.says), std::string::npos) << afterTyping;
      Type(run, "0 key back\n");
      EXPECT_FALSE(entry.showing()) << "back cancels";
      EXPECT_EQ(run.games->profile().name, before);
      continue;
    }
    Type(run, "0 key enter\n");
    if (*c.says) {
      EXPECT_TRUE(entry.showing()) << "a refused name stays in the entry";
      EXPECT_NE(entry.message().find(c.says), std::string::npos) << entry.message();
      EXPECT_EQ(run.games->profile().name, before);
      EXPECT_NE(Profile().find("name=" + before), std::string::npos);
      Type(run, "0 key back\n");
      EXPECT_FALSE(entry.showing());
    } else {
      EXPECT_FALSE(entry.showing());
      EXPECT_EQ(run.games->profile().name, c.kept);
      EXPECT_NE(Profile().find(std::string("\nname=") + c.kept + "\n"), std::string::npos) << Profile();
      // Back to the old name for the next case, through the entry again.
      OpenFromTheBoard(run);
      Type(run, "0 key backspace\n1 text " + before + "\n2 key enter\n");
      EXPECT_EQ(run.games->profile().name, before);
    }
  }
}

TEST_F(NameEntryTest, ThePagesAnswerReplacesTheTextAndEnterSavesIt) {
  GameRun run;
  ASSERT_TRUE(run.SignIn());
  NameEntry& entry = OpenFromTheBoard(run);
  // What the input module turns the page's "saved" answer into.
  auto& input = *run.world.GetModule<InputModule>();
  input.KeyDown(kKeyClearText);
  input.TextTyped("Marian");
  input.KeyDown(kKeyEnter);
  NameEntries().BeginFrame();
  for (int k = 0; k < 4; ++k) {
    run.games->Drain();
    run.world.Frame(1.f / 60);
  }
  EXPECT_FALSE(entry.showing());
  EXPECT_EQ(run.games->profile().name, "Marian");
  // A name too long from the page is refused whole, never saved cut short.
  OpenFromTheBoard(run);
  input.KeyDown(kKeyClearText);
  input.TextTyped(std::string(25, 'y'));
  input.KeyDown(kKeyEnter);
  NameEntries().BeginFrame();
  Frames(run.world, 3);
  EXPECT_TRUE(entry.showing());
  EXPECT_EQ(entry.text(), std::string(25, 'y'));
  EXPECT_NE(entry.message().find("at most 24"), std::string::npos) << entry.message();
  EXPECT_EQ(run.games->profile().name, "Marian");
}

TEST_F(NameEntryTest, TheCardSitsInsideTheSafeAreaWithTextOfAtLeast26Pixels) {
  GameRun run;
  ASSERT_TRUE(run.SignIn());
  struct Shape {
    int w, h;
    Screen::Insets in;
  } shapes[] = {{2402, 1082, {141, 0, 141, 63}}, {2400, 1080, {0, 60, 90, 40}}, {1280, 720, {30, 30, 30, 30}},
                {1024, 768, {0, 120, 0, 40}},    {2400, 1080, {0, 150, 0, 0}},  {1280, 720, {200, 100, 0, 0}}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    Screen::Set(s.w, s.h);
    Screen::SetInsets(s.in);
    NameEntry& entry = OpenFromTheBoard(run);
    Frames(run.world, 2);
    GameObject* card = entry.Root()->FindChild("nameEntryCard");
    ASSERT_NE(card, nullptr);
    std::vector<GameObject*> all{card};
    for (size_t i = 0; i < all.size(); ++i)
      for (GameObject* child : all[i]->children()) all.push_back(child);
    for (GameObject* o : all) {
      const Rect r = o->GetComponent<UIRect>()->ScreenRect();
      EXPECT_GE(r.x, s.in.left - 0.5f) << o->name;
      EXPECT_GE(r.y, s.in.top - 0.5f) << o->name;
      EXPECT_LE(r.x + r.w, s.w - s.in.right + 0.5f) << o->name;
      EXPECT_LE(r.y + r.h, s.h - s.in.bottom + 0.5f) << o->name;
      if (auto* l = o->GetComponent<Label>()) {
        EXPECT_GE(l->fontSize, 26) << o->name;
      }
    }
    Inject(run.world, "0 key back\n");
    Frames(run.world, 2);
    EXPECT_FALSE(entry.showing());
  }
  Screen::SetInsets({});
  Screen::Set(1280, 720);
}
