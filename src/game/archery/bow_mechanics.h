#pragma once
// What the player's bow and a bot's bow share: putting an arrow on the string,
// pulling it to a draw point, turning the shaft toward the pulled string, and
// loosing the arrow with a speed set by draw length and alignment. The two bows
// differ only in the hooks at the bottom (how the pointer point is found, how the
// shaft turns, the clip volume and the fizzle test).
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace game {

class BowMechanics : public eng::Component {
 public:
  static constexpr float kQuarterTurn = 1.5707964f;  // pointer abeam of the rest anchor or beyond
  static constexpr float kRestOffset = 0.01f;        // draw point when the pointer is out of line
  static constexpr float kMisalignCost = 2.f;        // release factor lost per radian of misalignment
  static constexpr float kMaxReleaseFactor = 1.2f;   // over-draw bonus cap

  eng::Ref<eng::GameObject> BowShaft;       // turns; its rotation points toward the drawn string
  eng::Ref<eng::GameObject> BowString;      // children 0 and 1 carry the two string halves
  eng::Ref<eng::GameObject> TopAnchor;      // upper end of the string
  eng::Ref<eng::GameObject> BottomAnchor;   // lower end of the string
  eng::Ref<eng::GameObject> MinDrawAnchor;  // rest anchor: the string's middle at no draw
  eng::Ref<eng::GameObject> MaxDrawAnchor;  // full-draw anchor
  eng::Ref<eng::GameObject> Arrow;          // inactive arrow template, cloned per shot
  float MaxRotationAngleRadians = 0.6f;     // shaft's turning range while drawing; <= 0: never turns
  float Cooldown = 0.5f;                    // seconds after a release before the next draw
  bool AllowFizzling = true;                // true: unlimited draw length (player: may fizzle)
  float FizzleSpeed = 10;                   // bound of a fizzled arrow's random speed
  float FireSpeed = 80;                     // speed at full, aligned draw (release factor 1)
  std::vector<eng::AudioClip> KnockClips;   // one plays when an arrow goes on the string
  std::vector<eng::AudioClip> FireClips;    // one plays at every release

  // run-time state
  eng::Ref<eng::LineRenderer> bowStringLineRenderer1;  // upper half of the string
  eng::Ref<eng::LineRenderer> bowStringLineRenderer2;  // lower half, shown only while drawing
  eng::Ref<eng::AudioSource> audioSource;              // the bow's own source
  bool drawingBow = false;                             // an arrow is on the string
  eng::Ref<eng::GameObject> currentArrow;              // clone of the last draw start
  float cooldownTimer = 0;                             // seconds left before a draw may begin
  float startAngle = 0;                                // shaft's rotation at set-up, degrees 0..360

  // Difference a1 - a2 in radians, brought into -pi..pi.
  static float DifferenceBetweenAngles(float angle1, float angle2);
  void RenderBowString(eng::Vec3 arrowPos);
  void PlayRandomSound(const std::vector<eng::AudioClip>& clips);
  eng::Vec3 GetArrowPositionForDraw();
  void BeginBowDraw();
  void ContinueBowDraw();
  void FireArrow(bool fizzle);

  // Release factor for a draw point p: draw length over the full draw length,
  // less the misalignment cost, within 0..1.2.
  float ReleaseFactor(eng::Vec3 p) const;
  float FullDrawLength() const;

  void OnStart() override { SetUp(); }
  void Links(eng::LinkVisitor& v) override {
    v(BowShaft);
    v(BowString);
    v(TopAnchor);
    v(BottomAnchor);
    v(MinDrawAnchor);
    v(MaxDrawAnchor);
    v(Arrow);
    v(bowStringLineRenderer1);
    v(bowStringLineRenderer2);
    v(audioSource);
    v(currentArrow);
  }

 protected:
  // Set-up before the first frame: string halves, audio source, straight string,
  // the shaft's starting rotation.
  void SetUp();

  // The world point a draw follows (called once per GetArrowPositionForDraw).
  virtual eng::Vec2 PointerPoint() = 0;
  // Turns the shaft toward targetDeg while drawing, within the turning range.
  virtual void TurnShaft(float targetDeg) = 0;
  // Ends a draw with a fizzle before it follows the pointer (player only).
  virtual bool FizzleTest() { return false; }
  // Called before a clip plays on the bow's source.
  virtual void PrepareClip(eng::AudioSource& source) {}
};

}  // namespace game
