#pragma once
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

// The menu panel: slides up into place when the scene starts and, at the player's
// first draw, slides down and removes itself.
class ButtonPanel : public eng::Behaviour<ButtonPanel> {
 public:
  eng::Ref<eng::UIRect> rectTran;  // moved through its anchored position

  void OnStart() override;
  void OnFrame() override;
  void MoveUp();
  void MoveDown();
  void Links(eng::LinkVisitor& v) override { v(rectTran); }

  // run-time state
  bool moveUp = false;
  bool moveDown = false;
  void MoveUpDownFalse();
  void CollDestroy();
};

}  // namespace game
