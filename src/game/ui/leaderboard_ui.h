#pragma once
#include "engine/core/world.h"

namespace game {

// The leaderboard button: opens the games service's leaderboard screen.
class LeaderboardUI : public eng::Behaviour<LeaderboardUI> {
 public:
  void LeaderboardUITap();
};

}  // namespace game
