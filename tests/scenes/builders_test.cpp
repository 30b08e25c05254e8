// The builders' wiring: each stats behaviour sees its own figure's thirteen parts
// and each bow behaviour its own bow's parts, for the player and for a bot alike.
#include <set>
#include <string>

#include "game/archery/bot_bow_script.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;

// Works for any stats type with these field names, so player and bot share one check. A failed
// ASSERT leaves only this helper, and the calling test carries on.
template <class Stats>
void ExpectOwnParts(const Stats& s, GameObject* root) {
  const eng::Ref<GameObject>* parts[] = {&s.head,     &s.handLeft0, &s.handLeft1, &s.handRight0, &s.handRight1,
                                         &s.torso0,   &s.torso1,    &s.torso2,    &s.torso3,     &s.legLeft0,
                                         &s.legLeft1, &s.legRight0, &s.legRight1};
  // Matched to parts by index: entry 5 is torso0 and "torso (0)". A new part needs an entry in
  // both arrays, and both 13s below raised.
  const char* names[] = {"head",        "handLeft (0)", "handLeft (1)", "handRight (0)", "handRight (1)",
                         "torso (0)",   "torso (1)",    "torso (2)",    "torso (3)",     "legLeft (0)",
                         "legLeft (1)", "legRight (0)", "legRight (1)"};
  std::set<GameObject*> seen;
  for (int i = 0; i < 13; ++i) {
    GameObject* part = parts[i]->get();
    ASSERT_NE(part, nullptr) << names[i];
    EXPECT_EQ(part->name, names[i]);
    // Player and bot parts bear the same names, so only the parent exposes a field wired to the
    // other figure.
    EXPECT_EQ(part->parent(), root) << names[i] << " belongs to another figure";
    seen.insert(part);
  }
  EXPECT_EQ(seen.size(), 13u);
}

void ExpectOwnBow(const game::BowMechanics& b, GameObject* bowObject) {
  ASSERT_NE(b.BowShaft.get(), nullptr);
  EXPECT_EQ(b.BowShaft->parent(), bowObject);
  EXPECT_EQ(b.BowString->parent(), bowObject);
  // The anchors hang from the shaft rather than the bow object, so they move and turn with it.
  for (const eng::Ref<GameObject>* anchor : {&b.TopAnchor, &b.BottomAnchor, &b.MinDrawAnchor, &b.MaxDrawAnchor})
    EXPECT_EQ((*anchor)->parent(), b.BowShaft.get());
  // The parent check would pass with one anchor wired into both fields. If the two draw anchors
  // were one object, the draw length between them would be zero.
  EXPECT_NE(b.TopAnchor.get(), b.BottomAnchor.get());
  EXPECT_NE(b.MinDrawAnchor.get(), b.MaxDrawAnchor.get());
  ASSERT_NE(b.Arrow.get(), nullptr);
  EXPECT_FALSE(b.Arrow->activeSelf()) << "the template stays inactive until a draw clones it";
  EXPECT_FALSE(b.KnockClips.empty());
  EXPECT_FALSE(b.FireClips.empty());
}

using Builders = DuelFixture;

TEST_F(Builders, PlayerAndBotSeeTheirOwnPartsAndBows) {
  Load();
  GameObject* player = world.Find(game::Names::kPlayer);
  ASSERT_NE(player, nullptr);
  auto* stats = player->GetComponent<game::PlayerStats>();
  ExpectOwnParts(*stats, player);
  ExpectOwnBow(*stats->BowScript, stats->BowScript->gameObject());

  GameObject* bot = world.Find(game::Names::kBot);
  ASSERT_NE(bot, nullptr);
  ExpectOwnParts(*bot->GetComponent<game::BotStats>(), bot);
  // The bot's bow is reached through the hierarchy, the player's through its stats field. The left
  // fist must exist, as its result is used unchecked.
  GameObject* bow = bot->FindChild(game::Names::kFistLeft)->FindChild(game::Names::kBow0);
  ASSERT_NE(bow, nullptr);
  ExpectOwnBow(*bow->GetComponent<game::BotBowScript>(), bow);
  // ExpectOwnBow cannot tell whose arrow template a bow holds; the layer does.
  EXPECT_EQ(bow->GetComponent<game::BotBowScript>()->Arrow->layer(), game::kLayerBotArrowOnBow);
  EXPECT_EQ(stats->BowScript->Arrow->layer(), game::kLayerPlayerArrowOnBow);
}

}  // namespace
}  // namespace scenetest
