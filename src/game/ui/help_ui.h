#pragma once
#include "engine/core/world.h"

namespace game {

// The help switch: shows or hides the help overlay and remembers the choice
// under "helpOnOff" (0 shown, 1 hidden; anything else leaves it alone).
class HelpUI : public eng::Behaviour<HelpUI> {
 public:
  eng::Ref<eng::GameObject> helpSqure;  // the help overlay

  void OnCreate() override;
  void HelpUIButtonTap();
  void Links(eng::LinkVisitor& v) override { v(helpSqure); }

  // run-time state
  void HelpON();
  void HelpOff();
};

}  // namespace game
