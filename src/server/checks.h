#pragma once
// The service's checks of request values: pure functions of their input, shared
// with the tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/daily.h"

namespace server {

bool IsBoardId(const std::string& id);
bool IsReportId(const std::string& id);
// Exactly `len` lower-case hex digits.
bool IsHex(const std::string& s, size_t len);
// Valid UTF-8 of 1 to 24 characters with no control characters, with at least
// one visible character, no direction overrides or tag characters, and at most
// two combining marks on a character (engine/core/name_rules.h, which the game
// cleans names by).
bool IsDisplayName(const std::string& name);
// A --cors-origin value as browsers send it in Origin: "*", or http(s)://host[:port]
// in lower case without the scheme's default port; "" when it is not one.
std::string NormalizeCorsOrigin(const std::string& origin);

// Whether a daily board takes a report at `now` (Unix seconds): from the day's
// first second UTC, less `skewSeconds` for a device clock running ahead, to
// `graceSeconds` after the day's end (an outbox that was offline for a while).
enum class DayWindow { kOpen, kNotStarted, kOver };
DayWindow DailyWindow(const common::Day& day, int64_t now, int64_t graceSeconds, int64_t skewSeconds);

// The oldest daily board whose kept replays stay at `now`: that of `keepDays`
// days before today (UTC), or older while a day's board still takes reports
// (its grace), so a run verified in its window is never dropped at once.
// "daily-YYYY-MM-DD" of a real day.
bool IsDailyBoard(const std::string& board);
std::string FirstKeptDailyBoard(int64_t now, int keepDays, int64_t graceSeconds);

}  // namespace server
