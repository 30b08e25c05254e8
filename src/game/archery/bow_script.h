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
  eng::Ref<eng::Collider2D> DrawStartArea;    // a draw begins only at a touch inside
  eng::Ref<eng::Collider2D> DrawTotalArea;    // a draw leaving it fizzles (AllowFizzling)
  eng::Ref<game::PlayerStats> PlayerStats;    // stamina paid per draw
  eng::Ref<eng::GameObject> playTapUI;        // start prompt, destroyed at the first draw
  eng::Ref<eng::GameObject> tapTap;           // second prompt, destroyed at the first draw
  eng::Ref<game::ButtonPanel> ButtonPanel;    // menu panel, slid away at the first draw
  eng::Ref<game::Manager> Manager;            // match manager

  // run-time state
  bool firstTap = false;  // the first draw of this scene has happened

  void OnFrame() override;
  // Looses an arrow on the string with the draw of this moment (the player died).
  void FireArrowFalse();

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
};

}  // namespace game
