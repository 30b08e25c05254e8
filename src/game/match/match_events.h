#pragma once
// What happens in a duel, told to whoever listens: the run's counters, the
// balance lab. The game tells and never listens, so nothing it does depends on
// a listener. One per world, made by the first listener; with nobody listening a
// tell costs one module lookup.
#include <functional>

#include "engine/core/world.h"

namespace game {

class BowMechanics;

class MatchEvents : public eng::Module {
 public:
  std::function<void(eng::GameObject& bot)> botSpawned;                        // a new bot is in place, active
  std::function<void(BowMechanics& bow, eng::GameObject& arrow)> arrowNocked;  // any bow, the player's too

  static void BotSpawned(eng::GameObject& bot) {
    if (MatchEvents* m = Of(); m && m->botSpawned) m->botSpawned(bot);
  }
  static void ArrowNocked(BowMechanics& bow, eng::GameObject& arrow) {
    if (MatchEvents* m = Of(); m && m->arrowNocked) m->arrowNocked(bow, arrow);
  }

 private:
  static MatchEvents* Of() {
    eng::World* w = eng::World::CurrentOrNull();
    return w ? w->GetModule<MatchEvents>() : nullptr;
  }
};

}  // namespace game
