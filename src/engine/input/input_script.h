#pragma once
// Timed input for tests and automation, one event per line:
//   <frame> down <x> <y>     press button 0 at a point
//   <frame> move <x> <y>     move the pointer
//   <frame> up               release button 0 where the pointer is
//   <frame> key back         the back key (code 27); also `key enter`, `key backspace`
//   <frame> text <words>     typed text: the rest of the line, as a keyboard types it
//   <frame> tap <objectName> press on the centre of that UI element, release a frame later
//   <frame> focus lost       the window loses focus (the app goes to the background)
// Frames count from 0 (the first frame run). x, y are in the 1280x720 reference
// space, origin top left, y down. '#' starts a comment.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

struct ScriptEvent {
  enum class Kind { Down, Move, Up, Back, Tap, FocusLost, Key, Text };
  Kind kind = Kind::Down;
  uint64_t frame = 0;
  Vec2 point;          // Down, Move: reference space
  std::string target;  // Tap: object name; Text: the text
  int key = 0;         // Key: the key code (kKeyEnter, kKeyBackspace)
  int line = 0;        // in the source, for messages
};

class InputScript {
 public:
  // Only a regular file of at most this size is read (like the settings files):
  // a folder, FIFO, device or anything bigger is refused before parsing.
  static constexpr size_t kMaxFileBytes = size_t{4} << 20;
  // On a bad file or line returns false and `error` is one line naming the file
  // (and the line, with control bytes escaped).
  bool LoadFile(const std::string& path, std::string* error);
  bool Parse(const std::string& text, const std::string& sourceName, std::string* error);
  const std::vector<ScriptEvent>& events() const { return events_; }  // by frame, then line
  const std::string& source() const { return source_; }
  bool empty() const { return events_.empty(); }

 private:
  std::vector<ScriptEvent> events_;
  std::string source_;
};

}  // namespace eng
