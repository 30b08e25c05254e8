#pragma once
// The pointer's primary button (mouse or first touch), its screen position, and
// the back key (Escape / device back, key code 27).
#include <string>

#include "engine/core/math.h"

namespace eng {

constexpr int kKeyBack = 27;

namespace Input {
bool GetMouseButtonDown(int button);  // went down during this frame
bool GetMouseButton(int button);      // is held
bool GetMouseButtonUp(int button);    // went up during this frame
Vec2 mousePosition();                 // screen pixels, origin top left, y down
bool GetKeyDown(int keyCode);         // went down during this frame
// Takes a key press of this frame for the caller: true if it went down, and from
// then on GetKeyDown no longer sees it (a screen over the game keeps its keys).
bool ConsumeKeyDown(int keyCode);
// The window lost focus or the app was sent to the background during this frame.
bool FocusLost();
}  // namespace Input

}  // namespace eng
