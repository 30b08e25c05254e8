/*
 * Slides a UI rectangle according to two flags: MoveUp and MoveDown set them, OnFrame moves by
 * them, and a shared timer clears both two seconds later.
 */
#include "game/ui/button_panel.h"

#include "engine/core/math.h"

namespace game {

void ButtonPanel::OnStart() { MoveUp(); }

void ButtonPanel::MoveUp() {
  moveUp = true;
  moveDown = false;
  CancelInvoke("MoveUpDownFalse");
  Invoke("MoveUpDownFalse", 2.f, [this] { MoveUpDownFalse(); });
}

void ButtonPanel::MoveDown() {
  moveUp = false;
  moveDown = true;
  // Drops a clear still pending from MoveUp, which would otherwise end the downward slide early.
  CancelInvoke("MoveUpDownFalse");
  Invoke("MoveUpDownFalse", 2.f, [this] { MoveUpDownFalse(); });
  Invoke("CollDestroy", 3.f, [this] { CollDestroy(); });
}

void ButtonPanel::MoveUpDownFalse() {
  moveUp = false;
  moveDown = false;
}

void ButtonPanel::CollDestroy() { eng::Destroy(gameObject()); }

void ButtonPanel::OnFrame() {
  eng::UIRect* rect = rectTran.get();
  if (!rect) return;
  if (moveUp) {
    const float t = eng::Clamp01(2.f * eng::Time::delta());
    const eng::Vec2 current = rect->anchoredPosition;
    // Each frame covers a share of the remaining way: at 0.02 s, 4 percent, so 9.2 of 230 first.
    rect->anchoredPosition = current + (eng::Vec2{0, 230} - current) * t;
  } else if (moveDown) {
    // A fixed step per rendered frame, also while paused.
    rect->anchoredPosition += eng::Vec2{0, -2};
  }
}

}  // namespace game
