// The player's own arrows pass the player's own helmet as they pass the body:
// a shot loosed high must not knock the archer's helmet off. A bot's arrow
// thrown the same way does strike it, so the throw itself is a hit.
#include <algorithm>

#include "engine/physics/physics.h"
#include "game/archery/arrow.h"
#include "game/match/names.h"
#include "game/player/helmet.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;
using eng::Vec2;

struct OwnHelmet : DuelFixture {
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  GameObject* PlayersHelmet() {
    for (GameObject* o : world.Objects())
      if (auto* h = o->GetComponent<game::Helmet>(); h && h->player && o->activeInHierarchy()) return o;
    return nullptr;
  }
};

TEST_F(OwnHelmet, ThePlayersOwnArrowPassesThePlayersHelmet) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the player's arrow" : "a bot's arrow");
    Load();  // a fresh duel each time: a knocked helmet is not where the next throw aims
    Run(0.5f);
    game::PlayerStats* p = player();
    p->hp = 100;
    GameObject* tmpl = own ? p->arrow.get() : nullptr;
    for (GameObject* o : world.Objects())
      if (!own && o->name == game::Names::kArrow0 && o->GetComponent<game::Arrow>() && !o->activeSelf()) tmpl = o;
    ASSERT_NE(tmpl, nullptr);
    GameObject* helmet = PlayersHelmet();
    ASSERT_NE(helmet, nullptr);
    auto* helmetBody = helmet->GetComponent<eng::Rigidbody2D>();
    ASSERT_NE(helmetBody, nullptr);
    const Vec2 at = helmet->position().xy();
    ASSERT_LT(helmetBody->velocity().Length(), 0.1f) << "the helmet rests on the head";
    // From the right at the helmet's height, nose first (an arrow's head is toward its local -x).
    GameObject* a = eng::Instantiate(tmpl, eng::Vec3(at + Vec2{2.5f, 0}, 0), 180);
    a->SetActive(true);
    Run(kFrame);
    for (GameObject* piece : {a, a->Child(0), a->Child(1)})
      if (auto* rb = piece->GetComponent<eng::Rigidbody2D>()) {
        rb->SetBodyType(eng::BodyType::Dynamic);
        rb->SetVelocity({-30, 0});
      }
    a->GetComponent<game::Arrow>()->ArrowLaunch();
    float fastest = 0;
    for (int i = 0; i < 30; ++i) {
      Run(kFrame);
      fastest = std::max(fastest, helmetBody->velocity().Length());
    }
    if (!own) {
      EXPECT_GT(fastest, 1.f) << "a bot's arrow knocks the helmet";
    } else {
      EXPECT_LT(fastest, 0.2f) << "the player's own arrow passed the helmet, which never moved";
      EXPECT_LT((helmet->position().xy() - at).Length(), 0.05f) << "the helmet still sits where it sat";
      EXPECT_LT(a->position().x, at.x - 1) << "and the arrow flew on through";
      EXPECT_EQ(p->hp, 100) << "and wounded no one";
    }
  }
}

}  // namespace
}  // namespace scenetest
