#include "game/archery/bot_bow_script.h"

#include "engine/core/random.h"
#include "game/archery/arrow.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"

namespace game {
namespace {

// A shot loosed on the title screen is a show of the bot's bow, not an attack:
// a player who has not drawn yet cannot lose a match.
void Loose(eng::World& world, Arrow* arrow) {
  if (!arrow) return;
  if (!Manager::MatchStarted(world)) arrow->harmless = true;
  arrow->ArrowLaunch();
}

}  // namespace

void BotBowScript::OnStart() {
  SetUp();
  if (auto* mn = MinDrawAnchor.get()) drawPosX = mn->position().x;
  step0 = true;
  step1 = false;
}

void BotBowScript::OnFrame() {
  RenderBowString({});
  cooldownTimer -= eng::Time::delta();
  if (step0) {
    if (cooldownTimer <= 0) {
      BeginBowDraw();
      step0 = false;
      step1 = true;
      Invoke("Step2", timeToStep2, [this] { Step2(); });
    }
  } else if (step1 && drawingBow) {
    ContinueBowDraw();
  }

  auto* stats = BotStats.get();
  auto* arrowObj = currentArrow.get();
  if (!stats || !(stats->deadBool || stats->palsyBool) || !arrowObj) return;
  if (stats->deadBool) FireSpeed *= kDeadSpeedFactor;
  if (stats->palsyBool) FireSpeed *= kPalsySpeedFactor;
  auto* arrow = arrowObj->GetComponent<game::Arrow>();
  if (arrow && !arrow->launch) {
    FireArrow(false);
    Loose(gameObject()->world(), arrow);
  }
  // The bow stops for good; its pending delayed calls lapse with it.
  eng::Destroy(BowString.get());
  eng::Destroy(this);
}

void BotBowScript::Step2() {
  auto* arrowObj = currentArrow.get();
  if (!arrowObj || !drawingBow) return;
  FireArrow(false);
  Loose(gameObject()->world(), arrowObj->GetComponent<game::Arrow>());
  if (auto* mn = MinDrawAnchor.get()) drawPosX = mn->position().x;
  // Each shot shortens the draw, down to a floor drawn anew at every shot.
  float t = timeToStep2;
  float r = eng::Random::Range(t / 10, t * 0.125f);
  float f2 = eng::Random::Range(0.2f, 0.8f);
  timeToStep2 = eng::Clamp(t - r, f2, 99);
  float f0 = eng::Random::Range(0.2f, 0.8f);
  timeToStep0 = eng::Clamp(timeToStep0, f0, 99);
  fireRate += kFireRateStep;
  Invoke("Step0", timeToStep0, [this] { Step0(); });
}

void BotBowScript::Step0() {
  step0 = true;
  step1 = false;
}

eng::Vec2 BotBowScript::PointerPoint() {
  auto* mx = MaxDrawAnchor.get();
  if (!mx) return {drawPosX, 0};
  eng::Vec3 m = mx->position();
  drawPosX = eng::Lerp(drawPosX, m.x, eng::Time::delta() * fireRate);
  return {drawPosX, m.y};
}

void BotBowScript::TurnShaft(float targetDeg) {
  if (auto* shaft = BowShaft.get())
    shaft->SetRotation(
        eng::NlerpAngleDeg(shaft->eulerZ(), targetDeg, eng::Clamp01(eng::Time::delta() * kShaftTurnRate)));
}

}  // namespace game
