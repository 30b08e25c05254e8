// Helmets dropped onto spawned bots, in the real duel scene: over many spawns at
// scores that bring helmets, nearly every one ends up sitting on its bot's head.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/physics/physics.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/helmet.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;

// Objects already looked at, by handle: a freed address may come back as a new object.
struct Seen {
  std::vector<eng::Ref<GameObject>> refs;
  bool Has(const GameObject* o) const {
    return std::any_of(refs.begin(), refs.end(), [o](const eng::Ref<GameObject>& r) { return r.get() == o; });
  }
  void Add(GameObject* o) { refs.emplace_back(o); }
};

struct HelmetLanding : DuelFixture {
  GameObject* total() { return world.Find(game::Names::kTotal); }

  game::BotStats* NewBot(const Seen& seen) {
    for (GameObject* o : world.Objects())
      if (!o->parent() && o->name == game::Names::kBot && !o->destroyPending() && !seen.Has(o))
        if (auto* s = o->GetComponent<game::BotStats>(); s && !s->deadBool) return s;
    return nullptr;
  }

  game::Helmet* NewBotHelmet(const Seen& seen) {
    for (GameObject* o : world.Objects())
      if (!o->parent() && !o->destroyPending() && !seen.Has(o) && o->activeSelf())
        if (auto* h = o->GetComponent<game::Helmet>(); h && !h->player) return h;
    return nullptr;
  }
};

TEST_F(HelmetLanding, NearlyEveryDroppedHelmetSitsOnItsBotsHead) {
  Load();
  Run(0.2f);
  auto* manager = total()->GetComponent<game::Manager>();
  auto* player = world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>();
  Seen seen;
  for (GameObject* o : world.Objects()) seen.Add(o);

  constexpr int kSpawns = 40;
  int dropped = 0, sitting = 0, judged = 0;
  for (int i = 0; i < kSpawns; ++i) {
    player->hp = 1e6f;  // the bots' arrows must not end the duel mid-measurement
    // Kill whatever bot stands; the successor comes scaled with a helmet score.
    for (GameObject* o : world.Objects())
      if (!o->parent() && o->name == game::Names::kBot && !o->destroyPending())
        if (auto* s = o->GetComponent<game::BotStats>(); s && !s->deadBool) s->hp = 0;
    manager->score = game::BotSpawn::kHelmetFromScore - 1 + i % 8;  // 3..10 once the kill counts
    game::BotStats* bot = nullptr;
    for (int f = 0; f < 60 * 20 && !bot; ++f) {
      Run(kFrame);
      bot = NewBot(seen);
    }
    ASSERT_NE(bot, nullptr) << "spawn " << i << " never came";
    seen.Add(bot->gameObject());
    game::Helmet* helmet = NewBotHelmet(seen);
    ASSERT_NE(helmet, nullptr) << "a bot spawned at score " << manager->score << " without a helmet";
    seen.Add(helmet->gameObject());
    ++dropped;
    eng::Ref<GameObject> helmetObj(helmet->gameObject());
    eng::Ref<GameObject> head(bot->head.get());
    Run(3.f);
    if (bot->deadBool || !head.get()) continue;  // fell into palsy or lost its head: not the helmet's fault
    ++judged;
    const GameObject* h = helmetObj.get();
    if (!h) continue;
    const eng::Vec2 d = h->position().xy() - head->position().xy();
    // Resting on top: centred over the head within its radius, above its centre.
    if (std::abs(d.x) < 0.6f && d.y > 0.2f && d.y < 1.2f) ++sitting;
  }
  std::printf("helmets: %d dropped, %d judged, %d sitting (%.0f %%)\n", dropped, judged, sitting,
              judged ? 100.0 * sitting / judged : 0.0);
  ASSERT_GE(judged, kSpawns * 3 / 4);
  EXPECT_GE(sitting, judged * 9 / 10) << "of " << judged << " helmets only " << sitting << " sit on their heads";
}

}  // namespace
}  // namespace scenetest
