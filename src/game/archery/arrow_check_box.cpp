/*
 * Passes each exit from the check trigger to the arrow, which ignores it before launch.
 */
#include "game/archery/arrow_check_box.h"

#include "game/archery/arrow.h"

namespace game {

void ArrowCheckBox::OnTriggerExit(eng::GameObject*) {
  if (auto* a = Arrow.get()) a->LayerChange();
}

}  // namespace game
