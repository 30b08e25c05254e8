#pragma once
#include <cstdint>
#include <string>

#include "engine/core/world.h"

namespace game {

// Sign-in and the online leaderboard. Lives on the object "GPG", which survives
// scene loads; game over posts the best score, the leaderboard button opens the
// leaderboard screen.
class GPG : public eng::Behaviour<GPG> {
 public:
  static thread_local eng::Ref<GPG> instance;  // per thread, so per world: the one that survives its scene loads

  void OnCreate() override;
  void OnStart() override;

  void AddScoreToLeaderboard(const std::string& leaderboardId, int64_t score);
  void ShowLeaderboardsUI();

  // run-time state
  void SignIn();
};

}  // namespace game
