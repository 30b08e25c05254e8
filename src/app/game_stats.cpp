#include "app/game_stats.h"

#include <algorithm>
#include <cmath>

#include "app/summary.h"
#include "engine/services/games.h"
#include "engine/services/score_outbox.h"
#include "engine/storage/settings.h"
#include "game/archery/bow_script.h"
#include "game/match/daily.h"
#include "game/match/manager.h"
#include "game/match/match_events.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace app {

GameStats::GameStats(eng::World& world) {
  auto& events = world.GetOrCreateModule<game::MatchEvents>();
  events.botSpawned = [this](eng::GameObject&) { ++counts_.bots_spawned; };
  events.arrowNocked = [this](game::BowMechanics& bow, eng::GameObject&) {
    if (dynamic_cast<game::BowScript*>(&bow))
      ++counts_.player_arrows;
    else
      ++counts_.bot_arrows;
  };
}

void GameStats::NewScene(eng::World& w) {
  sceneLoad_ = w.sceneLoads();
  sceneStart_ = w.time().time;
  eng::GameObject* total = w.Find(game::Names::kTotal);
  auto* manager = total ? total->GetComponent<game::Manager>() : nullptr;
  manager_ = manager ? manager->handle() : eng::Handle{};
  lastScore_ = manager ? manager->score : 0;
  eng::GameObject* player = w.Find(game::Names::kPlayer);
  auto* stats = player ? player->GetComponent<game::PlayerStats>() : nullptr;
  player_ = stats ? stats->handle() : eng::Handle{};
  death_ = {};
  matchStart_ = -1;
  notedScore_ = 0;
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
    if (p->deadBool && !death_.dead) {
      ++counts_.player_deaths;
      death_.dead = true;
      death_.cause = p->hp <= 0 ? "shot" : "fell";
      death_.score = m ? m->score : 0;
      death_.matchSeconds = w.time().time - sceneStart_;
    }
    // The online service checks later best scores against the matches behind
    // them. The game saves a new best at the kill that makes it, so its evidence
    // is kept then too (a match that ends by quitting still has it), and at the
    // death, and again for an arrow that still kills after it.
    const bool newBest = m && m->score > 0 && m->score >= eng::Settings::GetInt(game::Keys::kScoreBest);
    if ((p->deadBool || newBest) && m && m->score > notedScore_) {
      notedScore_ = m->score;
      const double seconds = matchStart_ < 0 ? 0 : w.time().time - matchStart_;
      const eng::MatchEvidence evidence = {{"kills", m->score},
                                           {"match_seconds", static_cast<int64_t>(std::ceil(seconds))}};
      // A daily duel's match is its day's board's, never the player's best.
      if (game::Daily::Active())
        eng::Games::NoteMatchFor(game::Daily::Board(), m->score, evidence);
      else
        eng::Games::NoteMatch(m->score, evidence);
    }
  }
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
  // The upgrade levels the run ends with: with the coins, what the games service
  // counts as earned by a run it replayed.
  c["hp_point"] = eng::Settings::GetInt(game::Keys::kHpPoint);
  c["stamina_point"] = eng::Settings::GetInt(game::Keys::kStaminaPoint);
  c["stamina_re_point"] = eng::Settings::GetInt(game::Keys::kStaminaRePoint);
  c["damage_point"] = eng::Settings::GetInt(game::Keys::kDamagePoint);
  c["mass_point"] = eng::Settings::GetInt(game::Keys::kMassPoint);
  c["helmet_point"] = eng::Settings::GetInt(game::Keys::kHelmetPoint);
}

GameStats& InstallGameStats(eng::World& world) { return world.GetOrCreateModule<GameStats>(world); }

}  // namespace app
