// One match of the lab, one visit to the shop between the matches of a journey,
// and a unit (a match, or a whole journey) as a worker process plays it.
#include <algorithm>
#include <cmath>

#include "app/game_hooks.h"
#include "app/game_stats.h"
#include "app/lab.h"
#include "app/runner.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/storage/settings.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/shop/shop.h"
#include "scenes/scenes.h"

namespace app::lab {
namespace {

// Each step can be undone modulo 2^64 (an addition, an xor with a right shift, a multiplication by
// an odd constant), so two different inputs never give the same output. Changing a constant
// changes every match seed and arrow pick.
uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The shop's six upgrade lines, in the order the rows carry their levels.
struct Line {
  const char* key;
  // Pointers to members, so that one loop in VisitShop can read the level and price of any line
  // from the live shop.
  int32_t game::Shop::*level;
  int32_t game::Shop::*price;
  int32_t top;
};
// The position in this table is the line's number elsewhere: the index into Row::lvl, the case in
// Buy, and the 0 that HpFirst tests for in VisitShop. Reordering the entries means changing all of
// them together.
const Line kLines[6] = {
    {game::Keys::kHpPoint, &game::Shop::hpPoint, &game::Shop::hpPointPrice, game::Shop::kHpTop},
    {game::Keys::kStaminaPoint, &game::Shop::staminaPoint, &game::Shop::staminaPointPrice, game::Shop::kStaminaTop},
    {game::Keys::kStaminaRePoint, &game::Shop::staminaRePoint, &game::Shop::staminaRePointPrice,
     game::Shop::kStaminaReTop},
    {game::Keys::kDamagePoint, &game::Shop::damagePoint, &game::Shop::damagePointPrice, game::Shop::kDamageTop},
    {game::Keys::kMassPoint, &game::Shop::massPoint, &game::Shop::massPointPrice, game::Shop::kMassTop},
    {game::Keys::kHelmetPoint, &game::Shop::helmetPoint, &game::Shop::helmetPointPrice, game::Shop::kHelmetTop},
};

// The shop's own buttons' methods. A switch, not a table of member-function
// pointers: GCC 12's bounds sanitizer misreads the index into such a table.
void Buy(game::Shop& shop, int line) {
  switch (line) {
    case 0: shop.HpPointBuy(); break;
    case 1: shop.StaminaPointBuy(); break;
    case 2: shop.StaminaRePointBuy(); break;
    case 3: shop.DamagePointBuy(); break;
    case 4: shop.MassPointBuy(); break;
    case 5: shop.HelmetPointBuy(); break;
  }
}

// A kind outside 0..3 changes nothing. VisitShop passes at most the highest unlocked kind, which
// is never above 3.
void TakeArrow(game::Shop& shop, int kind) {
  switch (kind) {
    case 0: shop.Arrow0Set(); break;
    case 1: shop.Arrow1Set(); break;
    case 2: shop.Arrow2Set(); break;
    case 3: shop.Arrow3Set(); break;
  }
}

// A key that is not in the map reads as 0, so an empty start means no coins and no upgrades.
int Get(const std::map<std::string, int>& s, const char* key) {
  auto it = s.find(key);
  return it == s.end() ? 0 : it->second;
}

// Takes the first match in the world's object order, or null when no object carries the component;
// the caller has to test for that.
template <class T>
T* FindComponent(eng::World& w) {
  for (eng::GameObject* o : w.Objects())
    if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace

const std::vector<std::pair<std::string, Strategy>>& Strategies() {
  static const std::vector<std::pair<std::string, Strategy>> all = {{"none", Strategy::None},
                                                                    {"cheapest", Strategy::Cheapest},
                                                                    {"hp", Strategy::HpFirst},
                                                                    {"balanced", Strategy::Balanced}};
  return all;
}

std::string NameOf(Strategy s) {
  for (const auto& [name, value] : Strategies())
    if (value == s) return name;
  return "none";
}

// The player sits 20 bits up, so match numbers below 1048576 cannot run into it: player 0, match 1
// contributes 1, while player 1, match 0 contributes 1048576. The batch seed is mixed before they
// are xored in, so neighbouring batch seeds do not simply swap matches. The last shift clears the
// top bit, which keeps the seed within a signed 64-bit integer.
uint64_t MatchSeed(uint64_t batchSeed, int player, int match) {
  return Mix(Mix(batchSeed) ^ (static_cast<uint64_t>(player) << 20) ^ static_cast<uint64_t>(match)) >> 1;
}

Row PlayMatch(const Batch& b, int player, int match, std::map<std::string, int>* settings) {
  Row r;
  r.player = player;
  r.match = match;
  // With 100 matches per journey, player 2's match 5 gets id 205. In a plain batch MatchesPerUnit
  // is 1 and match is 0, so the id is the unit number. Sorting and the duplicate check in Merge
  // rely on ids being unique within a batch.
  r.id = static_cast<int64_t>(player) * b.MatchesPerUnit() + match;
  r.seed = MatchSeed(b.seed, player, match);
  r.arrow_kind = game::PlayerArrowSet::ClampKind(Get(*settings, game::Keys::kPlayerArrowSet));
  for (int i = 0; i < 6; ++i) r.lvl[i] = Get(*settings, kLines[i].key);
  // Read now because *settings is overwritten with the state after the match.
  const int coinsBefore = Get(*settings, game::Keys::kCoin);

  Options o;
  o.headless = true;
  o.autoplay = true;
  o.noSave = true;
  o.seed = r.seed;
  o.seedGiven = true;
  // The time limit as a frame count at 60 frames a second: 1800 s becomes 108000 frames.
  o.frames = static_cast<int64_t>(std::llround(b.maxMatchSeconds * 60));
  Runner run(o);
  run.StartFrom(*settings);
  run.DrawNothing();
  run.AddHooks(GameHooks(o));
  RunHooks end;
  bool died = false;
  // Runs after each frame and captures the row and the flag by reference, so both must outlive
  // run.Run(). The flag keeps the first death's numbers if more frames follow the quit request.
  end.afterFrame = [&](eng::World& w, uint64_t) {
    GameStats* stats = w.GetModule<GameStats>();
    if (!stats || !stats->death().dead || died) return;
    died = true;
    r.cause = stats->death().cause;
    r.score = stats->death().score;
    r.seconds = stats->death().matchSeconds;
    // How strong the opposition stood when the player fell.
    for (eng::GameObject* obj : w.Objects()) {
      // Only top-level objects with the bot's name count, and not those already waiting to be
      // destroyed; the test below also drops bots that are dead but still in the world.
      if (obj->parent() || obj->name != game::Names::kBot || obj->destroyPending()) continue;
      auto* bot = obj->GetComponent<game::BotStats>();
      if (!bot || bot->deadBool) continue;
      ++r.bots_alive;
      r.bot_hp = std::max(r.bot_hp, static_cast<double>(bot->hp));
    }
    w.RequestQuit();
  };
  run.AddHooks(end);
  run.Run();
  const RunSummary& sum = run.summary();
  auto count = [&](const char* k) {
    auto it = sum.counters.find(k);
    return it == sum.counters.end() ? 0 : static_cast<int>(it->second);
  };
  // No death was seen, so the hook filled nothing in: time comes from the run's summary and the
  // score from the kill counter.
  if (!died) {
    r.cause = "timeout";
    r.seconds = sum.sim_seconds;
    r.score = count("kills");
  }
  r.frames = sum.frames;
  r.kills = count("kills");
  r.player_arrows = count("player_arrows");
  r.bot_arrows = count("bot_arrows");
  r.bots_spawned = count("bots_spawned");
  *settings = eng::Settings::Snapshot();
  r.coins_after = Get(*settings, game::Keys::kCoin);
  // Shop spending does not lower this figure, because RunUnit visits the shop before PlayMatch
  // reads the coins.
  r.coins_earned = r.coins_after - coinsBefore;
  r.score_best_after = Get(*settings, game::Keys::kScoreBest);
  return r;
}

// Loads the journey's settings into the in-memory store, opens the settings scene on them, buys
// one upgrade per pass until the strategy finds nothing affordable, then sets the arrow kind and
// copies the store back to *settings.
void VisitShop(const Batch& b, uint64_t random, std::map<std::string, int>* settings) {
  eng::Settings::UseMemoryOnly(*settings);
  eng::Random::Seed(random);
  {
    // The inner block destroys the world before the settings are copied out and the store is
    // closed.
    eng::World w;
    scenes::RegisterScenes(w);
    w.LoadSceneNow(game::Scenes::kSettingScreen);
    w.Frame(1.f / 60);  // the shop reads its levels as it starts
    game::Shop* shop = FindComponent<game::Shop>(w);
    game::Manager* manager = shop ? shop->Manager.get() : nullptr;
    // Without a shop or its manager there is neither a purchase nor an arrow change.
    if (shop && manager) {
      // Strategy::None skips the purchases but still reaches the arrow choice below. The guard
      // bounds the number of passes.
      for (int guard = 0; guard < 10000 && b.strategy != Strategy::None; ++guard) {
        shop->LoadPoint();
        int pick = -1;
        for (int i = 0; i < 6; ++i) {
          const Line& l = kLines[i];
          const int level = shop->*l.level;
          const int32_t price = game::Shop::NextPrice(shop->*l.price, level);
          // Lines at their top level or too dear are never candidates, so pick stays -1 when
          // nothing can be bought and the loop ends.
          if (level >= l.top || price > manager->coin) continue;
          if (pick < 0) {
            pick = i;
            continue;
          }
          const Line& p = kLines[pick];
          const int32_t pickPrice = game::Shop::NextPrice(shop->*p.price, shop->*p.level);
          bool better = false;
          switch (b.strategy) {
            case Strategy::Cheapest: better = price < pickPrice; break;
            case Strategy::HpFirst: better = pick != 0 && price < pickPrice; break;
            case Strategy::Balanced:
              better = level < shop->*p.level || (level == shop->*p.level && price < pickPrice);
              break;
            case Strategy::None: break;
          }
          if (better) pick = i;
        }
        if (pick < 0) break;
        const int coinBefore = manager->coin;
        Buy(*shop, pick);
        if (manager->coin >= coinBefore) break;  // nothing was bought: never loop on it
      }
      // Arrow kinds open by best score.
      const int best = manager->scoreBest;
      const int needs[4] = {0, game::Shop::kArrow1Best, game::Shop::kArrow2Best, game::Shop::kArrow3Best};
      int unlocked = 0;
      // Ends on the highest kind whose threshold the best score reaches; kind 0 needs nothing.
      for (int k = 0; k < 4; ++k)
        if (best >= needs[k]) unlocked = k;
      int kind = unlocked;
      // Computed from the argument, not drawn from the game's generator, so play in the scene
      // cannot shift it. With kind 2 unlocked the remainder by 3 gives 0, 1 or 2.
      if (b.arrows == ArrowChoice::Random) kind = static_cast<int>(Mix(random) % static_cast<uint64_t>(unlocked + 1));
      if (kind != eng::Settings::GetInt(game::Keys::kPlayerArrowSet)) TakeArrow(*shop, kind);
    }
  }
  *settings = eng::Settings::Snapshot();
  eng::Settings::Close();
}

void RunUnit(const Batch& b, int unit, const std::function<void(const Row&)>& row) {
  // A private copy: each unit begins from the batch's starting settings, and a journey carries its
  // changes from match to match in it.
  std::map<std::string, int> settings = b.start;
  if (!b.progression) {
    Row r = PlayMatch(b, unit, 0, &settings);
    r.journey_seconds = r.seconds;
    row(r);
    return;
  }
  double journey = 0;
  for (int k = 0; k < b.matches; ++k) {
    // The shop comes before the match, also before the first one, so starting coins are spent
    // before match 0. Mixing the match seed once more gives the shop a number of its own that
    // still depends only on the batch and the position.
    VisitShop(b, Mix(MatchSeed(b.seed, unit, k)), &settings);
    Row r = PlayMatch(b, unit, k, &settings);
    journey += r.seconds;
    r.journey_seconds = journey;
    row(r);
  }
}

}  // namespace app::lab
