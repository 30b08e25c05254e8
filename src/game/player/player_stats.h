#pragma once
// The player's hit points and stamina, the shop upgrades applied to the figure,
// and the one-time game over when the player falls.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/player/figure_parts.h"

namespace game {

class Manager;
class PlayerArrowSet;
class BowScript;

class PlayerStats : public eng::Behaviour<PlayerStats> {
 public:
  eng::Ref<eng::Label> staminaUIText;             // "N arrows"
  eng::Ref<game::Manager> Manager;                // match manager of the duel
  eng::Ref<game::PlayerArrowSet> PlayerArrowSet;  // source of the arrow templates
  float hp = 0;                                   // current hit points
  float hpStart = 0;                              // hit points at match start, after upgrades
  float stamina = 0;                              // each draw spends staminaNeed of it
  float staminaMax = 0;                           // upper bound, fixed at creation
  float staminaRe = 0;                            // refresh per second
  float staminaNeed = 0;                          // cost of one draw, set by the arrow kind
  eng::Ref<eng::GameObject> arrow;                // arrow template of the chosen kind
  eng::Ref<eng::GameObject> head, handLeft0, handLeft1, handRight0, handRight1;
  eng::Ref<eng::GameObject> torso0, torso1, torso2, torso3;
  eng::Ref<eng::GameObject> legLeft0, legLeft1, legRight0, legRight1;
  eng::Ref<eng::GameObject> DrawtStartZoneObj;  // the bow's draw start zone
  eng::Ref<game::BowScript> BowScript;          // the player's bow
  eng::Ref<eng::AudioSource> audioSource;       // plays the game-over sound
  eng::AudioClip gameOverClip;                  // one sound, so no random number is drawn for it

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(staminaUIText);
    v(Manager);
    v(PlayerArrowSet);
    v(arrow);
    VisitFigureParts(v, *this);
    v(DrawtStartZoneObj);
    v(BowScript);
    v(audioSource);
  }

  // What ended the match, named on the result card.
  enum class DeathCause { kNone, kShot, kHeadShot, kFell };

  // run-time state
  bool deadBool = false;                      // the game over has run
  bool lastHitHead = false;                   // the latest arrow that wounded struck the head
  DeathCause deathCause = DeathCause::kNone;  // set at the game over
  void Dead();                                // limp figure, no more shooting
  int64_t bestToPost = -1;  // the best score for the leaderboard, posted the frame after the game over

 private:
  // The stamina label's text for the whole number it shows (FormatN0 reads no more).
  double staminaWhole_ = std::nan("");
  std::string staminaText_;
  void GameOver();
  void PostBest();
  void HangArmsOnChest();
};

}  // namespace game
