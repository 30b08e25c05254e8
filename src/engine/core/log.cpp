#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/printable.h"

namespace eng {
namespace {
LogSink gSink;
bool gQuiet = false;
}  // namespace

void Log(const std::string& raw) {
  // Lines quote names and text from files: escaped here, once, for every caller.
  const std::string line = Printable(raw);
  if (!gQuiet) {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (gSink) gSink(line);
}

LogSink SetLogSink(LogSink sink, bool quiet) {
  LogSink previous = std::move(gSink);
  gSink = std::move(sink);
  gQuiet = gSink ? quiet : false;
  return previous;
}

}  // namespace eng
