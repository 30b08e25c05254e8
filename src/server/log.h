#pragma once
// Structured logs: one JSON object per line on stderr, written with one call so
// lines from many threads never interleave. Secrets, tokens and request bodies
// are never passed here.
#include <nlohmann/json.hpp>

namespace server {

void SetLogEnabled(bool on);
// Adds "ts" (UTC, milliseconds) and "level" and writes the line.
void LogEvent(const char* level, nlohmann::json fields);

}  // namespace server
