#include "game/services/gpg.h"

#include "game/match/daily.h"

#include "engine/core/log.h"
#include "engine/services/games.h"
#include "game/services/service_ids.h"

namespace game {

thread_local eng::Ref<GPG> GPG::instance;

void GPG::OnCreate() {
  RegisterServiceDefaults();
  if (instance) return;  // a later scene's copy stays an ordinary object of its scene
  instance = this;
  gameObject()->world().KeepOnLoad(gameObject());
}

void GPG::OnStart() {
  eng::GamesClient& games = eng::Games::Client();
  games.Initialize(eng::GamesClientConfigBuilder().Build());
  games.Activate();
  SignIn();
}

void GPG::SignIn() {
  // The callback holds nothing of this behaviour, so it is safe whenever it arrives.
  eng::Social::AuthenticateLocalUser(
      [](bool success) { eng::Log(success ? "Login Success...." : "Login Failed...."); });
}

void GPG::AddScoreToLeaderboard(const std::string& leaderboardId, int64_t score) {
  eng::Social::ReportScore(score, leaderboardId, [](bool) {});
}

// In a daily duel the board shown is the day's.
void GPG::ShowLeaderboardsUI() {
  eng::Games::Client().ShowLeaderboardUI(Daily::Active() ? Daily::Board() : GPGSIds::leaderboard_tallowmoor());
}

}  // namespace game
