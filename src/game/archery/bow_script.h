#pragma once
// The player's bow: a touch that begins inside the draw start zone, after the
// cooldown and with enough stamina, puts an arrow on the string; dragging draws
// and aims; lifting the finger looses. The first draw also starts the match.
#include "engine/physics/physics.h"
#include "game/archery/bow_mechanics.h"

namespace game {

class PlayerStats;
class ButtonPanel;
class Manager;

class BowScript : public eng::Behaviour<BowScript, BowMechanics> {
 public:
  eng::Ref<eng::Collider2D> DrawStartArea;  // a draw begins only at a touch inside
  eng::Ref<eng::Collider2D> DrawTotalArea;  // a draw leaving it fizzles (AllowFizzling)
  eng::Ref<game::PlayerStats> PlayerStats;  // stamina paid per draw
  eng::Ref<eng::GameObject> playTapUI;      // start prompt, destroyed at the first draw
  eng::Ref<eng::GameObject> tapTap;         // second prompt, destroyed at the first draw
  eng::Ref<game::ButtonPanel> ButtonPanel;  // menu panel, slid away at the first draw
  eng::Ref<game::Manager> Manager;          // match manager

  // Thumb travel. A phone's thumb needs far more room than the bow's own draw: the
  // touch's distance from the rest anchor is divided down so that a full draw
  // takes TouchTravelBase + TouchTravelPerDraw x (full draw length) of touch
  // travel, in world units; longer draws still take longer pulls. Both 0: the
  // draw point is the touch itself. Past the strongest release the draw point
  // stops, so the arrow stays on the string between bow and archer.
  float TouchTravelBase = 0;
  float TouchTravelPerDraw = 0;
  // Power cue: while drawing, the string turns from its own colour to PowerColor
  // as the release factor reaches 1, then to OverdrawColor at the over-draw cap,
  // and thickens by up to PowerWidthGain.
  bool PowerCue = false;
  eng::Color PowerColor{1, 0.8f, 0.3f, 1};
  eng::Color OverdrawColor{1, 0.4f, 0.2f, 1};
  float PowerWidthGain = 0.8f;
  // Limit cue: a pull turned past the bow's turning range aims no further and
  // loses power, so the string turns LimitColor and LimitClip ticks once as the
  // pull passes the limit.
  eng::Color LimitColor{0.95f, 0.12f, 0.1f, 1};
  eng::AudioClip LimitClip;

  // run-time state
  bool firstTap = false;   // the first draw of this scene has happened
  bool shotOnce = false;   // an arrow of this scene has been loosed by a lift of the finger
  int missedTouches = 0;   // touches that began outside the start zone (and off every button)
  bool pastLimit = false;  // the pull of this frame is turned past the bow's range
  int limitTicks = 0;      // times a pull crossed the limit (each ticked once)

  void OnFrame() override;
  // Looses an arrow on the string with the draw of this moment (the player died).
  void FireArrowFalse();
  // Touch travel (world units from the rest anchor) that pulls to full draw.
  float FullDrawTouchTravel() const;
  // The world point a touch must reach for the draw point to be `drawPoint` (the
  // inverse of the thumb travel scaling; autoplay and tests aim with it).
  eng::Vec2 TouchForDraw(eng::Vec2 drawPoint) const;
  // Where the touch is, in the world: the draw zones test this point.
  eng::Vec2 TouchPoint() const;

  void Links(eng::LinkVisitor& v) override {
    BowMechanics::Links(v);
    v(DrawStartArea);
    v(DrawTotalArea);
    v(PlayerStats);
    v(playTapUI);
    v(tapTap);
    v(ButtonPanel);
    v(Manager);
  }

 protected:
  eng::Vec2 PointerPoint() override;
  void TurnShaft(float targetDeg) override;
  bool FizzleTest() override;
  void PrepareClip(eng::AudioSource& source) override { source.volume = 1; }

 private:
  void FirstDrawActions();
  bool OverButton() const;              // the touch is on an element that takes taps
  void ShowPower(float releaseFactor);  // < 0: at rest
  bool PastLimit(eng::Vec3 drawPoint) const;
  // The shaft's centre, the rest anchor's distance from it and the pull's scale;
  // false when the touch is the draw point itself.
  bool TouchScale(eng::Vec2* centre, float* rest, float* scale) const;

  // run-time state of the power cue
  bool stringLookTaken_ = false;
  eng::Color stringColor_;
  float stringWidth_ = 0;
};

}  // namespace game
