/*
 * Finds the service object by name at each tap; if it is absent, nothing happens.
 */
#include "game/ui/leaderboard_ui.h"

#include "game/match/names.h"
#include "game/services/gpg.h"

namespace game {

void LeaderboardUI::LeaderboardUITap() {
  if (auto* o = eng::Find(Names::kGPG))
    if (auto* gpg = o->GetComponent<GPG>()) gpg->ShowLeaderboardsUI();
}

}  // namespace game
