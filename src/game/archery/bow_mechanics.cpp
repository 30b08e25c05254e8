/*
 * Carries one draw from nocking to release, for whichever bow derives from it. BeginBowDraw clones
 * the arrow template and sets drawingBow; ContinueBowDraw then moves that clone, the shaft and the
 * string to the point given by GetArrowPositionForDraw; FireArrow turns the same geometry into a
 * speed and clears drawingBow. SetUp must come first, since it finds the string's renderers and
 * the starting angle from which the turning range is measured.
 */
#include "game/archery/bow_mechanics.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "game/archery/arrow.h"
#include "game/match/match_events.h"

namespace game {
namespace {

eng::Vec3 Normalized(eng::Vec3 v) {
  float l = v.Length();
  return l > 1e-12f ? v * (1.f / l) : eng::Vec3{};
}

// An unset reference reads as the world origin, so the geometry below needs no null checks.
eng::Vec3 PositionOf(const eng::Ref<eng::GameObject>& o) {
  auto* g = o.get();
  return g ? g->position() : eng::Vec3{};
}

void SetDynamic(eng::GameObject* o) {
  if (!o) return;
  if (auto* rb = o->GetComponent<eng::Rigidbody2D>()) rb->SetBodyType(eng::BodyType::Dynamic);
}

}  // namespace

float BowMechanics::DifferenceBetweenAngles(float angle1, float angle2) {
  float d = angle1 - angle2;
  return eng::Atan2(eng::Sin(d), eng::Cos(d));
}

void BowMechanics::SetUp() {
  if (auto* s = BowString.get()) {
    if (auto* c = s->Child(0)) bowStringLineRenderer1 = c->GetComponent<eng::LineRenderer>();
    if (auto* c = s->Child(1)) bowStringLineRenderer2 = c->GetComponent<eng::LineRenderer>();
  }
  audioSource = gameObject()->GetComponent<eng::AudioSource>();
  RenderBowString({});
  if (auto* shaft = BowShaft.get()) startAngle = shaft->eulerZ();
}

// At rest the upper line spans the whole string and arrowPos is ignored, so callers pass {}.
// During a draw arrowPos is where the halves meet: after a per-frame call with {}, ContinueBowDraw
// must run in the same frame or the string bends to the origin.
void BowMechanics::RenderBowString(eng::Vec3 arrowPos) {
  eng::Vec3 top = PositionOf(TopAnchor), bottom = PositionOf(BottomAnchor);
  auto* upper = bowStringLineRenderer1.get();
  auto* lower = bowStringLineRenderer2.get();
  if (drawingBow) {
    if (lower) lower->gameObject()->SetActive(true);
    if (upper) {
      upper->SetPosition(0, top);
      upper->SetPosition(1, arrowPos);
    }
    if (lower) {
      lower->SetPosition(0, arrowPos);
      lower->SetPosition(1, bottom);
    }
  } else {
    if (lower) lower->gameObject()->SetActive(false);
    if (upper) {
      upper->SetPosition(0, top);
      upper->SetPosition(1, bottom);
    }
  }
}

void BowMechanics::PlayRandomSound(const std::vector<eng::AudioClip>& clips) {
  if (auto* src = audioSource.get(); src && !clips.empty()) PrepareClip(*src);
  eng::PlayRandomClip(audioSource.get(), clips);
}

float BowMechanics::FullDrawLength() const { return (PositionOf(MaxDrawAnchor) - PositionOf(MinDrawAnchor)).Length(); }

eng::Vec3 BowMechanics::GetArrowPositionForDraw() {
  eng::Vec2 p = PointerPoint();
  eng::Vec3 mn = PositionOf(MinDrawAnchor), mx = PositionOf(MaxDrawAnchor);
  eng::Vec3 u = Normalized(mx - mn);
  float aA = eng::Atan2(mx.y - mn.y, mx.x - mn.x);
  float aP = eng::Atan2(p.y - mn.y, p.x - mn.x);
  // A pointer a quarter turn or more off the draw axis is no pull at all, so the arrow waits just
  // behind the rest anchor.
  if (std::fabs(DifferenceBetweenAngles(aA, aP)) >= kQuarterTurn) return mn + u * kRestOffset;
  eng::Vec3 q(p.x, p.y, 0);
  if (AllowFizzling) return q;
  float len = FullDrawLength();
  float d = (q - mn).Length();
  if (d > len) return mn + Normalized(q - mn) * len;
  return q;
}

void BowMechanics::BeginBowDraw() {
  PlayRandomSound(KnockClips);
  if (auto* tmpl = Arrow.get()) {
    float rot = BowShaft ? BowShaft->rotation() : 0.f;
    // The draw point is taken once, before the clone exists, so that its bodies
    // are made where the arrow will sit (the bot's draw moves on at every call).
    eng::Vec3 at = GetArrowPositionForDraw();
    eng::GameObject* clone = eng::Instantiate(tmpl, at, rot);
    currentArrow = clone;
    clone->SetActive(true);
    clone->SetPosition(at);
    MatchEvents::ArrowNocked(*this, *clone);
  }
  drawingBow = true;
}

void BowMechanics::ContinueBowDraw() {
  if (FizzleTest()) {
    FireArrow(true);
    return;
  }
  eng::Vec3 p = GetArrowPositionForDraw();
  auto* shaft = BowShaft.get();
  if (shaft && MaxRotationAngleRadians > 0) {
    eng::Vec3 s = shaft->position();
    float a = eng::Atan2(p.y - s.y, p.x - s.x);
    // Past the range the shaft keeps its last angle while the arrow still follows p, and the
    // growing misalignment lowers ReleaseFactor.
    if (std::fabs(DifferenceBetweenAngles(a, startAngle * eng::kDeg2Rad)) <= MaxRotationAngleRadians)
      TurnShaft(a * eng::kRad2Deg);
  }
  if (auto* arrow = currentArrow.get())
    if (auto* rb = arrow->GetComponent<eng::Rigidbody2D>()) {
      rb->MovePosition({p.x, p.y});
      if (shaft) rb->MoveRotation(shaft->eulerZ());
    }
  RenderBowString(p);
}

float BowMechanics::ReleaseFactor(eng::Vec3 p) const {
  eng::Vec3 mn = PositionOf(MinDrawAnchor);
  float len = FullDrawLength();
  float d = (p - mn).Length();
  float a = eng::Atan2(p.y - mn.y, p.x - mn.x);
  float e = BowShaft ? BowShaft->eulerZ() : 0.f;
  float m = std::fabs(DifferenceBetweenAngles(0, (a * eng::kRad2Deg - e) * eng::kDeg2Rad));
  // Anchors on one spot give no draw length to measure: count the draw as none
  // rather than hand the physics an infinite or NaN speed.
  float ratio = len > 0 ? d / len : 0.f;
  // With FireSpeed 80, a full draw 0.1 rad off the shaft gives 1 - 2 * 0.1 = 0.8, a speed of 64; a
  // half draw 0.25 rad off gives 0.5 - 0.5 = 0.
  return eng::Clamp(ratio - kMisalignCost * m, 0.f, kMaxReleaseFactor);
}

// The speed is worked out while the draw still stands. currentArrow is kept after the release, so
// a second call before the next draw would give the flying arrow a new velocity; callers check
// drawingBow or the arrow's launch flag first.
void BowMechanics::FireArrow(bool fizzle) {
  PlayRandomSound(FireClips);
  cooldownTimer = Cooldown;
  float s =
      fizzle ? eng::Random::Range(-FizzleSpeed, FizzleSpeed) : ReleaseFactor(GetArrowPositionForDraw()) * FireSpeed;
  if (auto* arrow = currentArrow.get()) {
    SetDynamic(arrow);
    SetDynamic(arrow->Child(0));
    SetDynamic(arrow->Child(1));
    float theta = BowShaft ? BowShaft->rotation() : 0.f;
    // The shaft's x axis points toward the drawn string, so a positive s sends the arrow along -x,
    // away from the pull. A fizzle's s may be negative and throw it backward.
    eng::Vec2 v = eng::Rotate({-s, 0}, theta);
    if (auto* head = arrow->Child(0))
      if (auto* rb = head->GetComponent<eng::Rigidbody2D>()) rb->SetVelocity(v);
    if (auto* rb = arrow->GetComponent<eng::Rigidbody2D>()) rb->SetVelocity(v);
    if (auto* a = arrow->GetComponent<game::Arrow>()) a->ArrowLaunch();
  }
  drawingBow = false;
  RenderBowString({});
}

}  // namespace game
