#pragma once
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/ui/ui.h"

namespace game {

// The sound switch: sets the master volume and the button's icon and remembers
// the choice under "soundOnOff" (0 on, 1 off; anything else leaves it alone).
class SoundUI : public eng::Behaviour<SoundUI> {
 public:
  eng::Sprite soundOnSpite;        // icon while sound is on
  eng::Sprite soundOffSprite;      // icon while sound is off
  eng::Ref<eng::Image> iconImage;  // the button image that shows the icon

  void OnCreate() override;
  void SoundUIButtonTap();
  void Links(eng::LinkVisitor& v) override { v(iconImage); }

  // run-time state
  void SoundOn();
  void SoundOff();
};

}  // namespace game
