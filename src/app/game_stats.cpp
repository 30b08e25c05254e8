#include "app/game_stats.h"

#include <algorithm>
#include <cmath>

#include "app/summary.h"
#include "engine/services/games.h"
#include "engine/storage/settings.h"
#include "game/archery/bot_bow_script.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace app {
namespace {

game::BotBowScript* BowOf(eng::GameObject* bot) {
  eng::GameObject* fist = bot->FindChild(game::Names::kFistLeft);
  eng::GameObject* bow = fist ? fist->FindChild(game::Names::kBow0) : nullptr;
  return bow ? bow->GetComponent<game::BotBowScript>() : nullptr;
}

}  // namespace

void GameStats::NewScene(eng::World& w) {
  sceneLoad_ = w.sceneLoads();
  eng::GameObject* total = w.Find(game::Names::kTotal);
  auto* manager = total ? total->GetComponent<game::Manager>() : nullptr;
  manager_ = manager ? manager->handle() : eng::Handle{};
  lastScore_ = manager ? manager->score : 0;
  eng::GameObject* player = w.Find(game::Names::kPlayer);
  auto* stats = player ? player->GetComponent<game::PlayerStats>() : nullptr;
  player_ = stats ? stats->handle() : eng::Handle{};
  playerDead_ = false;
  matchStart_ = -1;
  notedScore_ = 0;
  playerArrow_ = {};
  botBows_.clear();
  firstScan_ = true;  // bots of the scene itself are not spawns
}

void GameStats::EndFrame() {
  eng::World& w = eng::World::Current();
  if (w.sceneLoads() != sceneLoad_) NewScene(w);
  eng::Registry& reg = w.registry();

  auto* m = static_cast<game::Manager*>(reg.Get(manager_));
  if (m) {
    if (m->score > lastScore_) counts_.kills += m->score - lastScore_;
    lastScore_ = m->score;
    if (m->isGameStart && matchStart_ < 0) matchStart_ = w.time().time;
  }
  if (auto* p = static_cast<game::PlayerStats*>(reg.Get(player_))) {
    if (p->deadBool && !playerDead_) ++counts_.player_deaths;
    // The online service checks later best scores against the matches behind
    // them: noted at the death, and again for an arrow that still kills after it.
    if (p->deadBool && m && m->score > notedScore_) {
      notedScore_ = m->score;
      const double seconds = matchStart_ < 0 ? 0 : w.time().time - matchStart_;
      eng::Games::NoteMatch(m->score, {{"kills", m->score}, {"match_seconds", static_cast<int64_t>(std::ceil(seconds))}});
    }
    playerDead_ = p->deadBool;
    if (game::BowScript* bow = p->BowScript.get()) {
      eng::Handle now = bow->currentArrow.handle();
      if (bow->currentArrow && !(now == playerArrow_)) ++counts_.player_arrows;
      playerArrow_ = now;
    }
  }

  std::map<Key, eng::Handle> seen;
  for (eng::GameObject* o : w.Objects()) {
    if (o->parent() || o->name != game::Names::kBot || o->destroyPending()) continue;
    if (!o->GetComponent<game::BotStats>()) continue;
    Key key = KeyOf(o->handle());
    auto known = botBows_.find(key);
    if (known == botBows_.end() && !firstScan_) ++counts_.bots_spawned;
    eng::Handle last = known == botBows_.end() ? eng::Handle{} : known->second;
    game::BotBowScript* bow = BowOf(o);
    if (bow && bow->currentArrow) {
      eng::Handle now = bow->currentArrow.handle();
      if (!(now == last)) ++counts_.bot_arrows;
      last = now;
    }
    seen[key] = last;
  }
  botBows_.swap(seen);
  firstScan_ = false;

  counts_.objects_end = static_cast<int64_t>(w.ObjectCount());
  counts_.objects_peak = std::max(counts_.objects_peak, counts_.objects_end);
}

void GameStats::Publish(RunSummary& summary) const {
  auto& c = summary.counters;
  c["kills"] = static_cast<double>(counts_.kills);
  c["player_deaths"] = static_cast<double>(counts_.player_deaths);
  c["player_arrows"] = static_cast<double>(counts_.player_arrows);
  c["bot_arrows"] = static_cast<double>(counts_.bot_arrows);
  c["bots_spawned"] = static_cast<double>(counts_.bots_spawned);
  c["objects_peak"] = static_cast<double>(counts_.objects_peak);
  c["objects_end"] = static_cast<double>(counts_.objects_end);
  c["score_best"] = eng::Settings::GetInt(game::Keys::kScoreBest);
  c["coins"] = eng::Settings::GetInt(game::Keys::kCoin);
}

GameStats& InstallGameStats(eng::World& world) { return world.GetOrCreateModule<GameStats>(); }

}  // namespace app
