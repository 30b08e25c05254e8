// outbox.ini: any bytes parse without harm (no exception, no overflow), at most
// the cap of reports comes out, and what the game writes reads back the same
// with nothing damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/services/score_outbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const eng::ScoreOutbox::Parsed parsed = eng::ScoreOutbox::Parse(text);
  if (parsed.reports.size() > eng::ScoreOutbox::kMaxReports) std::abort();
  const std::string written = eng::ScoreOutbox::Format(parsed.reports, parsed.bestScore, parsed.best);
  const eng::ScoreOutbox::Parsed again = eng::ScoreOutbox::Parse(written);
  if (again.badLines != 0 || again.reports != parsed.reports || again.bestScore != parsed.bestScore ||
      again.best != parsed.best)
    std::abort();
  return 0;
}
