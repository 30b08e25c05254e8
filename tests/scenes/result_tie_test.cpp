// The result card and the prompt after a match that only equals the best
// score: a tie is not a new best, the card says the best, and so does the line
// the start prompt carries. One below and one above it frame the tie.
#include <string>

#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;

struct ResultTie : DuelFixture {
  game::Manager* manager() { return world.Find(game::Names::kTotal)->GetComponent<game::Manager>(); }
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  std::string Text(const std::string& name) {
    GameObject* o = world.Find(name);
    eng::Label* l = o ? o->GetComponent<eng::Label>() : nullptr;
    return l ? l->text : "<missing " + name + ">";
  }
};

TEST_F(ResultTie, EqualingTheBestIsNotANewBest) {
  struct Case {
    int best, kills;
    const char *card, *prompt;
  } cases[] = {
      {3, 2, "best 3", "last match: score 2, best 3, +2 coins"},
      {3, 3, "best 3", "last match: score 3, best 3, +3 coins"},
      {3, 4, "new best!", "last match: score 4 (new best!), +4 coins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("best " + std::to_string(c.best) + ", kills " + std::to_string(c.kills));
    eng::Settings::UseMemoryOnly();
    eng::Settings::SetInt(game::Keys::kScoreBest, c.best);
    Load();
    Run(0.1f);
    manager()->isGameStart = true;
    for (int i = 0; i < c.kills; ++i) manager()->ScorePlus();
    player()->hp = 0;
    Run(2 * kFrame);
    EXPECT_EQ(Text("resultScore"), "score " + std::to_string(c.kills));
    EXPECT_EQ(Text("resultBest"), c.card);
    Run(1.2f);  // the reload a second after the death
    EXPECT_EQ(Text("lastMatchText"), c.prompt);
  }
}

}  // namespace
}  // namespace scenetest
