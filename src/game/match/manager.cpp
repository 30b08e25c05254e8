#include "game/match/manager.h"

#include <climits>
#include <string>

#include "engine/core/app.h"
#include "engine/input/input.h"
#include "engine/storage/settings.h"
#include "game/match/daily.h"
#include "game/match/names.h"
#include "game/services/ad_mob.h"

namespace game {
namespace {

// Coin sums saturate instead of wrapping: a corrupt balance or price must not
// turn into undefined arithmetic.
int SaturatingAdd(int a, long long b) {
  long long r = static_cast<long long>(a) + b;
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace

void Manager::OnCreate() {
  eng::Time::SetTargetFrameRate(60);
  scene = gameObject()->world().activeScene();
}

void Manager::OnStart() {
  scoreBest = eng::Settings::GetInt(Keys::kScoreBest);
  if (auto* l = scoreUIText.get()) l->text = BestLine();
  if (InMainScreen()) {
    if (auto* l = _scoreUIText.get()) l->text = "score " + std::to_string(score);
    if (auto* a = logoAmin.get()) a->SetBool(Flags::kIsLogo, true);
    if (auto* a = scoreAmin.get()) a->SetBool(Flags::kIsScore, false);
  }
  coin = eng::Settings::GetInt(Keys::kCoin);
}

void Manager::OnFrame() {
  if (!isGameStart) return;
  if (eng::Input::GetKeyDown(eng::kKeyBack)) {
    Pause();
  } else if (eng::Input::FocusLost() && eng::Time::scale() != 0) {
    // As a phone does when the app goes to the background: a pause, never a resume.
    Pause();
  }
}

bool Manager::MatchStarted(eng::World& world) {
  eng::GameObject* total = world.Find(Names::kTotal);
  Manager* m = total ? total->GetComponent<Manager>() : nullptr;
  return !m || m->isGameStart;
}

int Manager::Payout(int score) { return score < 10 ? 1 : (score / 10) * 5; }

// The corner label: the best score, or in a daily duel the day it is for (its
// best is the day's board's).
std::string Manager::BestLine() const {
  if (Daily::Active()) return "daily duel " + Daily::Day();
  return "best score " + std::to_string(BestSoFar());
}

void Manager::ScorePlus() {
  // An arrow still in flight at the player's death may fell the bot before the
  // reload: the match is over, its score is on the card and posted, and a kill
  // now would raise the stored best past what the board was sent.
  if (matchOver) return;
  score = SaturatingAdd(score, 1);
  // A record moves the best-score label as it happens.
  if (auto* l = scoreUIText.get()) l->text = BestLine();
  if (InMainScreen())
    if (auto* l = _scoreUIText.get()) l->text = "score " + std::to_string(score);
  if (score > scoreBest) eng::Settings::SetInt(Keys::kScoreBest, score);
  coin = SaturatingAdd(coin, Payout(score));
  eng::Settings::SetInt(Keys::kCoin, coin);
}

void Manager::CoinMinus(int price) {
  // The shop checks the balance before it calls.
  coin = SaturatingAdd(coin, -static_cast<long long>(price));
  eng::Settings::SetInt(Keys::kCoin, coin);
}

void Manager::RestartInvoke() {
  Invoke("Restart", 1.f, [this] { Restart(); });
}

// A daily duel is one match: after it the program goes back to the player's own
// game. It never reloads, listened to or not, so a replay of it (nobody to go
// back to) ends in the same state as the run it recorded.
void Manager::Restart() {
  if (Daily::Active()) {
    Daily::RequestLeave();
    return;
  }
  gameObject()->world().LoadScene(Scenes::kMainScreen);
}

void Manager::Shop() { gameObject()->world().LoadScene(Scenes::kSettingScreen); }

void Manager::Pause() {
  if (eng::Time::scale() != 0) {
    if (auto* o = eng::Find(Names::kAdMob))
      if (auto* ad = o->GetComponent<AdMob>()) ad->GameEnd();
    eng::Time::SetScale(0);
    if (auto* p = panelPause.get()) p->SetActive(true);
  } else {
    eng::Time::SetScale(1);
    if (auto* p = panelPause.get()) p->SetActive(false);
  }
}

void Manager::Quit() { eng::App::Quit(); }

void Manager::setPanelScore(bool) {}

bool Manager::InMainScreen() const { return scene.name == Scenes::kMainScreen; }

}  // namespace game
