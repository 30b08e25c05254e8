#pragma once
// The pointer's primary button (mouse or first touch), its screen position, the
// back key (Escape / device back, key code 27), and typed text while a text entry
// asks for it.
#include <string>

#include "engine/core/math.h"

namespace eng {

constexpr int kKeyBack = 27;
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;  // Return and the keypad's Enter
// Empties a text entry before the page's own input hands over its whole text.
constexpr int kKeyClearText = 0x7FFF0001;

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
// Text typed during this frame (UTF-8, as the keyboard or its input method made
// it), and what an input method is still composing (shown, not yet typed).
const std::string& TypedText();
const std::string& Composition();
// Asks the platform for typed text (the desktop's SDL text input; on a phone
// this is what brings up the keyboard) or stops asking.
void StartTextInput();
void StopTextInput();
}  // namespace Input

}  // namespace eng
