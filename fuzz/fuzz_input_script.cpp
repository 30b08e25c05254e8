// Input scripts: any bytes give events or one error line naming the script and
// a line, with nothing a terminal would obey.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::InputScript script;
  std::string error;
  if (script.Parse(text, "fuzz.txt", &error)) {
    uint64_t frame = 0;
    for (const eng::ScriptEvent& e : script.events()) {
      if (e.frame < frame || e.line <= 0) std::abort();  // by frame, every line known
      frame = e.frame;
      if (e.kind == eng::ScriptEvent::Kind::Tap && e.target.empty()) std::abort();
    }
    return 0;
  }
  if (!script.events().empty() || error.rfind("fuzz.txt:", 0) != 0 || error.size() > 700) std::abort();
  for (char c : error) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) std::abort();
  }
  return 0;
}
