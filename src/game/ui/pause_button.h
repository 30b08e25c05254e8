#pragma once
// The pause button for phones without a back key: shown in the top left corner
// once the match runs (from the first draw to the game over), and pressing it
// does what the back key does.
#include "engine/core/world.h"

namespace game {

class Manager;
class PlayerStats;

class PauseButton : public eng::Behaviour<PauseButton> {
 public:
  eng::Ref<game::Manager> Manager;
  eng::Ref<game::PlayerStats> PlayerStats;
  eng::Ref<eng::GameObject> button;  // hidden before the match and after the game over

  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(PlayerStats);
    v(button);
  }
};

}  // namespace game
