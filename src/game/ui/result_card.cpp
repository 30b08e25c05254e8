#include "game/ui/result_card.h"

#include <algorithm>

#include "engine/storage/settings.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace game {

std::string ResultCard::PromptLine(const LastMatch& m) {
  std::string line = "last match: score " + std::to_string(m.score);
  line += m.newBest ? " (new best!)" : ", best " + std::to_string(m.best);
  return line + ", " + CoinsLine(m.coins);
}

std::string ResultCard::CoinsLine(int coins) {
  std::string line(1, '+');
  line += std::to_string(coins);
  line += coins == 1 ? " coin" : " coins";
  return line;
}

void ResultCard::OnStart() {
  // The balance as the match begins, from where the manager reads it too; a coin earned later is this match's.
  coinAtStart = eng::Settings::GetInt(Keys::kCoin);
  if (auto* c = card.get()) c->SetActive(false);
  const LastMatch* last = gameObject()->world().GetModule<LastMatch>();
  carried = last && last->has;
  if (auto* l = lastMatchText.get()) l->text = carried ? PromptLine(*last) : "";
}

void ResultCard::OnFrame() {
  game::Manager* m = Manager.get();
  eng::World& world = gameObject()->world();
  if (carried && m && m->isGameStart) {  // the next match has begun: the result it carried is done
    if (LastMatch* last = world.GetModule<LastMatch>()) last->has = false;
    carried = false;
  }
  game::PlayerStats* s = PlayerStats.get();
  if (shown || !m || !s || !s->deadBool) return;
  shown = true;
  LastMatch& r = world.GetOrCreateModule<LastMatch>();
  r.has = true;
  r.score = m->score;
  r.newBest = m->score > m->scoreBest;
  r.best = std::max(m->score, m->scoreBest);
  r.coins = std::max(0, m->coin - coinAtStart);
  if (auto* l = scoreText.get()) l->text = "score " + std::to_string(r.score);
  if (auto* l = bestText.get()) l->text = r.newBest ? "new best!" : "best " + std::to_string(r.best);
  if (auto* l = coinsText.get()) l->text = CoinsLine(r.coins);
  if (auto* c = card.get()) c->SetActive(true);
}

}  // namespace game
