/*
 * Turns touches into draws and shots, and shows on the string how strong the shot would be.
 * OnFrame starts, follows or ends a draw through the shared BowMechanics code, which calls back
 * into PointerPoint, TurnShaft and FizzleTest. The zones test the raw touch while the arrow sits
 * at a scaled-down point, so the two must not be swapped. The limit tick and the power cue come
 * after the input, so they show the draw as this frame left it.
 */
#include "game/archery/bow_script.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/components.h"
#include "engine/ui/ui_module.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "game/services/ad_mob.h"
#include "game/ui/button_panel.h"

namespace game {

void BowScript::OnFrame() {
  RenderBowString({});
  cooldownTimer -= eng::Time::delta();
  // A press at any other time scale starts no draw. Because of the else-if, the pull is first
  // followed in a frame after the press.
  if (eng::Input::GetMouseButtonDown(0) && eng::Time::scale() == 1) {
    // The three tests run only in the frame the touch begins: a touch that
    // starts outside the zone never draws, even when dragged into it.
    auto* stats = PlayerStats.get();
    auto* zone = DrawStartArea.get();
    const bool inZone = zone && zone->OverlapPoint(TouchPoint());
    if (cooldownTimer <= 0 && stats && stats->stamina >= stats->staminaNeed && inZone) {
      BeginBowDraw();
      // Paid when the arrow is nocked, so a draw that fizzles costs as much as a shot.
      stats->stamina -= stats->staminaNeed;
      if (!firstTap) FirstDrawActions();
    } else if (zone && !inZone && !OverButton()) {
      ++missedTouches;  // the ring answers it
    }
  } else if (eng::Input::GetMouseButton(0) && drawingBow) {
    ContinueBowDraw();
  }
  // A fizzle in ContinueBowDraw has already cleared drawingBow, so lifting the finger after one
  // looses nothing and leaves shotOnce alone.
  if (eng::Input::GetMouseButtonUp(0) && drawingBow) {
    FireArrow(false);
    shotOnce = true;
  }
  const eng::Vec3 drawPoint = drawingBow ? GetArrowPositionForDraw() : eng::Vec3{};
  const bool past = drawingBow && PastLimit(drawPoint);
  if (past && !pastLimit) {
    ++limitTicks;
    if (auto* src = audioSource.get(); src && LimitClip) src->PlayOneShot(LimitClip);
  }
  pastLimit = past;
  if (PowerCue) ShowPower(drawingBow ? ReleaseFactor(drawPoint) : -1.f);
}

// Must stay the same test as the one in ContinueBowDraw that lets the shaft turn, or the cue would
// disagree with the bow.
bool BowScript::PastLimit(eng::Vec3 p) const {
  auto* shaft = BowShaft.get();
  if (!shaft || MaxRotationAngleRadians <= 0) return false;
  const eng::Vec3 s = shaft->position();
  const float a = std::atan2(p.y - s.y, p.x - s.x);
  return std::fabs(DifferenceBetweenAngles(a, startAngle * eng::kDeg2Rad)) > MaxRotationAngleRadians;
}

void BowScript::ShowPower(float f) {
  auto* upper = bowStringLineRenderer1.get();
  auto* lower = bowStringLineRenderer2.get();
  if (!upper) return;
  if (!stringLookTaken_) {  // the string's own look is where the cue starts
    stringColor_ = upper->color;
    stringWidth_ = upper->width;
    stringLookTaken_ = true;
  }
  auto mix = [](eng::Color a, eng::Color b, float t) {
    return eng::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  eng::Color c = stringColor_;
  float w = stringWidth_;
  if (f >= 0) {
    // At f = 0.5 the colour is halfway to PowerColor; at 1.1, over is 0.1 / 0.2 = 0.5, halfway on
    // to OverdrawColor. Width runs on one scale up to the cap: f = 0.6 gives half of
    // PowerWidthGain.
    const float full = eng::Clamp01(f), over = eng::Clamp01((f - 1) / (kMaxReleaseFactor - 1));
    c = over > 0 ? mix(PowerColor, OverdrawColor, over) : mix(stringColor_, PowerColor, full);
    if (pastLimit) c = LimitColor;
    w = stringWidth_ * (1 + PowerWidthGain * eng::Clamp01(f / kMaxReleaseFactor));
  }
  for (eng::LineRenderer* line : {upper, lower})
    if (line) {
      line->color = c;
      line->width = w;
    }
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

// Takes the screen position, not the world point the zones use. With no UI module the touch counts
// as off every button.
bool BowScript::OverButton() const {
  auto* ui = gameObject()->world().GetModule<eng::UIModule>();
  return ui && ui->HitTest(eng::Input::mousePosition()) != nullptr;
}

void BowScript::FireArrowFalse() {
  // Without this check an arrow already in flight, still held in currentArrow, would be launched
  // again.
  if (drawingBow) FireArrow(false);
}

eng::Vec2 BowScript::TouchPoint() const {
  auto* cam = eng::Camera::main();
  eng::Vec2 screen = eng::Input::mousePosition();
  return cam ? cam->ScreenToWorld(screen) : screen;
}

float BowScript::FullDrawTouchTravel() const {
  const float full = FullDrawLength();
  // Never less than the draw itself, so the scale cannot magnify a pull. With base 1, per draw 1.5
  // and a full draw of 2, the travel is 4 and the scale 0.5.
  return std::max(full, TouchTravelBase + TouchTravelPerDraw * full);
}

// Seen from the shaft's centre, which stays put while the shaft turns (the rest
// anchor swings with it): the direction is the touch's own, so the bow turns to
// the thumb exactly, and only the pull beyond the string's rest is scaled down.
bool BowScript::TouchScale(eng::Vec2* centre, float* rest, float* scale) const {
  auto* shaft = BowShaft.get();
  auto* restAnchor = MinDrawAnchor.get();
  const float full = FullDrawLength(), travel = FullDrawTouchTravel();
  if (!shaft || !restAnchor || !(full > 0) || !(travel > full)) return false;
  *centre = shaft->position().xy();
  *rest = (restAnchor->position().xy() - *centre).Length();
  *scale = full / travel;
  return true;
}

eng::Vec2 BowScript::PointerPoint() {
  const eng::Vec2 touch = TouchPoint();
  eng::Vec2 s;
  float rest = 0, scale = 1;
  if (!TouchScale(&s, &rest, &scale)) return touch;
  const eng::Vec2 v = touch - s;
  const float r = v.Length();
  // Inside the rest distance there is no pull to scale. This also keeps r above zero for the
  // division below.
  if (r <= rest) return touch;
  // More pull than the strongest release adds nothing: the string stops there.
  const float pull = std::min((r - rest) * scale, kMaxReleaseFactor * FullDrawLength());
  // With rest 1, full draw 2 and scale 0.5, a touch 4 from the centre pulls 1.5 and lands at 2.5;
  // one at 7 would pull 3 but is held to 2.4.
  return s + v * ((rest + pull) / r);
}

eng::Vec2 BowScript::TouchForDraw(eng::Vec2 drawPoint) const {
  eng::Vec2 s;
  float rest = 0, scale = 1;
  if (!TouchScale(&s, &rest, &scale)) return drawPoint;
  const eng::Vec2 v = drawPoint - s;
  const float r = v.Length();
  if (r <= rest) return drawPoint;
  // Undoes the scaling: in the same example, 2.5 gives 1 + 1.5 / 0.5 = 4. The cap is not undone,
  // so a draw point past it yields a touch that PointerPoint pulls back to the cap.
  return s + v * ((rest + (r - rest) / scale) / r);
}

void BowScript::TurnShaft(float targetDeg) {
  if (auto* shaft = BowShaft.get()) shaft->SetRotation(targetDeg);
}

// Tests the touch rather than the draw point, so the zone has to leave room for the full thumb
// travel.
bool BowScript::FizzleTest() {
  auto* zone = DrawTotalArea.get();
  return AllowFizzling && zone && !zone->OverlapPoint(TouchPoint());
}

}  // namespace game
