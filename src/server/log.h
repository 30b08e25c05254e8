#pragma once
// Structured logs: one JSON object per line on stderr, written with one call so
// lines from many threads never interleave. Secrets, tokens and request bodies
// are never passed here.
#include <nlohmann/json.hpp>

namespace server {

void SetLogEnabled(bool on);
// Adds "ts" (UTC, milliseconds) and "level" and writes the line.
void LogEvent(const char* level, nlohmann::json fields);
// A player as logs name one: a keyed hash of the id, with a key drawn when the
// process starts. Lines of one run can be matched up; a reader of the log learns
// no player id to aim sign-ins or anything else at.
std::string LogRef(const std::string& playerId);

}  // namespace server
