// leaderboards.ini: any bytes parse without harm, names come out as valid UTF-8
// of at most 24 characters, and the table the game writes reads back unchanged
// with nothing to keep aside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/printable.h"
#include "engine/services/leaderboard_file.h"

namespace {

size_t Utf8Characters(std::string_view s) {
  size_t count = 0;
  while (!s.empty()) {
    const size_t length = eng::Utf8SequenceLength(s);
    if (length == 0) std::abort();  // not UTF-8
    s.remove_prefix(length);
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const eng::LeaderboardTable::Parsed parsed = eng::LeaderboardTable::Parse(text);
  const std::string written = parsed.table.Format();
  const eng::LeaderboardTable::Parsed again = eng::LeaderboardTable::Parse(written);
  if (again.Lossy() || again.table.Format() != written) std::abort();
  // Every board of the text, through its rows: names are clean and short.
  for (std::string_view rest = written; !rest.empty();) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    size_t at = 0;
    for (int word = 0; word < 3; ++word) at = line.find(' ', at) + 1;
    if (at == 0) std::abort();
    const std::string_view name = line.substr(at);
    if (Utf8Characters(name) > eng::kMaxNameCharacters || eng::Printable(name) != name) std::abort();
  }
  // The name cleaner on its own: idempotent and never empty.
  const std::string clean = eng::CleanPlayerName(text.substr(0, 256));
  if (clean.empty() || eng::CleanPlayerName(clean) != clean) std::abort();
  return 0;
}
