#pragma once
#include <functional>
#include <string>

namespace eng {

// Plain lines to stderr, control bytes escaped (see Printable). A sink can be installed to capture lines (tests, the summary).
void Log(const std::string& line);

using LogSink = std::function<void(const std::string&)>;
// Installs a sink that sees every line (in addition to stderr unless quiet is true).
// Returns the previous sink so callers can restore it.
LogSink SetLogSink(LogSink sink, bool quiet = false);

}  // namespace eng
