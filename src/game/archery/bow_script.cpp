#include "game/archery/bow_script.h"

#include "engine/input/input.h"
#include "engine/render/components.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "game/services/ad_mob.h"
#include "game/ui/button_panel.h"

namespace game {

void BowScript::OnFrame() {
  RenderBowString({});
  cooldownTimer -= eng::Time::delta();
  if (eng::Input::GetMouseButtonDown(0) && eng::Time::scale() == 1) {
    // The three tests run only in the frame the touch begins: a touch that
    // starts outside the zone never draws, even when dragged into it.
    auto* stats = PlayerStats.get();
    auto* zone = DrawStartArea.get();
    if (cooldownTimer <= 0 && stats && stats->stamina >= stats->staminaNeed && zone &&
        zone->OverlapPoint(PointerPoint())) {
      BeginBowDraw();
      stats->stamina -= stats->staminaNeed;
      if (!firstTap) FirstDrawActions();
    }
  } else if (eng::Input::GetMouseButton(0) && drawingBow) {
    ContinueBowDraw();
  }
  if (eng::Input::GetMouseButtonUp(0) && drawingBow) FireArrow(false);
}

void BowScript::FirstDrawActions() {
  firstTap = true;
  eng::Destroy(playTapUI.get());
  eng::Destroy(tapTap.get());
  if (auto* panel = ButtonPanel.get()) panel->MoveDown();
  auto* manager = Manager.get();
  if (manager) {
    if (auto* a = manager->logoAmin.get()) a->SetBool(Flags::kIsLogo, false);
    if (auto* a = manager->scoreAmin.get()) a->SetBool(Flags::kIsScore, true);
  }
  if (auto* o = eng::Find(Names::kAdMob))
    if (auto* ad = o->GetComponent<AdMob>()) ad->GameStart();
  if (manager) {
    manager->isGameStart = true;
    manager->setPanelScore(true);
  }
}

void BowScript::FireArrowFalse() {
  if (drawingBow) FireArrow(false);
}

eng::Vec2 BowScript::PointerPoint() {
  auto* cam = eng::Camera::main();
  eng::Vec2 screen = eng::Input::mousePosition();
  return cam ? cam->ScreenToWorld(screen) : screen;
}

void BowScript::TurnShaft(float targetDeg) {
  if (auto* shaft = BowShaft.get()) shaft->SetRotation(targetDeg);
}

bool BowScript::FizzleTest() {
  auto* zone = DrawTotalArea.get();
  return AllowFizzling && zone && !zone->OverlapPoint(PointerPoint());
}

}  // namespace game
