#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

// Text from outside the game (file names, script lines, player names) made safe to
// show on a terminal or in a log: control bytes (C0, DEL, the C1 range) and bytes
// that are not UTF-8 become \xNN, so nothing can move the cursor, recolour the
// terminal or split one line into two. Other characters, non-ASCII letters
// included, stay as they are. With maxBytes > 0 the input is cut at that many
// bytes (on a character boundary) and "..." marks the cut.
std::string Printable(std::string_view text, size_t maxBytes = 0);

// Length in bytes of the valid UTF-8 sequence at the start of `text` (1 to 4),
// or 0 when it does not start with one (overlong forms and surrogates are invalid).
size_t Utf8SequenceLength(std::string_view text);

}  // namespace eng
