#pragma once
// The state of one duel: match flag, score, best score and coins, pause (held in
// the time scale), restart and scene changes. One lives in each scene.
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class Manager : public eng::Behaviour<Manager> {
 public:
  int score = 0;                         // kills in the current match
  int scoreBest = 0;                     // best score as read before the first frame; fixed for the scene
                                         // (the shop's locks and "new best!" compare with it)
  int coin = 0;                          // coin balance; every change is stored at once
  int numberEnemy = 0;                   // bots alive (kept by the spawner and bot vitals)
  bool isGameStart = false;              // set by the player's first draw, never cleared
  bool matchOver = false;                // set by the player's game over: no kill counts after it
  eng::Ref<eng::Label> scoreUIText;      // best-score label
  eng::Ref<eng::Label> _scoreUIText;     // score label of the match
  eng::Ref<eng::Animator> logoAmin;      // title logo, flag "isLogo"
  eng::Ref<eng::Animator> scoreAmin;     // score display, flag "isScore"
  eng::Ref<eng::GameObject> panelPause;  // active exactly while paused through Pause

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(scoreUIText);
    v(_scoreUIText);
    v(logoAmin);
    v(scoreAmin);
    v(panelPause);
  }

  void ScorePlus();
  void CoinMinus(int price);
  void RestartInvoke();
  void Restart();
  void Shop();
  void Pause();
  void Quit();
  void setPanelScore(bool i);

  // Coins paid for a kill that brings the score to `score`.
  static int Payout(int score);
  // The best score counting the match under way: what the HUD shows and the
  // leaderboard gets.
  int BestSoFar() const { return score > scoreBest ? score : scoreBest; }
  std::string BestLine() const;
  // Whether the duel of `world` has begun with the player's first draw; a world
  // without a manager (a test's bare figures) counts as started.
  static bool MatchStarted(eng::World& world);

  // run-time state
  eng::SceneHandle scene;  // the scene active when this object was created

 private:
  bool InMainScreen() const;
};

}  // namespace game
