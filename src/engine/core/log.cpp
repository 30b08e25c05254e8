#include "engine/core/log.h"

#include <cstdio>

namespace eng {
namespace {
LogSink gSink;
bool gQuiet = false;
}  // namespace

void Log(const std::string& line) {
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
