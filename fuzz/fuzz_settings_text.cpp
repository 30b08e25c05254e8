// settings.ini and config.ini text: parsing never fails hard, what the store
// writes always reads back as exactly what it holds, and a file the store wrote
// is never taken for a damaged one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/storage/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const eng::ParsedSettings parsed = eng::ParseSettingsText(text);
  for (const auto& [key, value] : parsed.values)
    if (!eng::IsValidKey(key)) std::abort();
  const std::string written = eng::FormatSettingsText(parsed.values);
  const eng::ParsedSettings again = eng::ParseSettingsText(written);
  if (again.Damaged() || again.values != parsed.values) std::abort();

  const eng::ParsedLines lines = eng::ParseKeyValueLines(text);
  for (const auto& [key, value] : lines.values) {
    if (!eng::IsValidKey(key) || eng::TrimSpace(value) != value) std::abort();
    for (char c : value)
      if (c == '\n' || c == '\0') std::abort();
  }
  if (lines.badLines > 0 && lines.firstBadLine <= 0) std::abort();
  return 0;
}
