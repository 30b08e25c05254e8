#pragma once
// Standard base64: how a score report carries its replay in JSON. The game's
// client encodes, the service decodes; neither depends on the other for it.
#include <string>

namespace common {

// With padding.
std::string EncodeBase64(const std::string& bytes);
// Padding optional; false on any byte outside the alphabet or a cut-off group.
bool DecodeBase64(const std::string& text, std::string& out);

}  // namespace common
