#pragma once
// The daily duel: one seed for everyone on a UTC day, and the board of that day
// ("daily-YYYY-MM-DD"). The game derives the seed it plays, the service the seed
// it expects in a daily replay, from these same functions, so the two cannot
// disagree; nothing here depends on the platform's clock or time zone.
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

struct Day {
  int year = 1970, month = 1, day = 1;
};

inline constexpr const char* kDailyBoardPrefix = "daily-";

// Days since 1970-01-01 (negative before it) of a calendar day.
int64_t DaysFromCivil(const Day& d);
// The UTC calendar day of a Unix time in seconds.
Day DayOfUnixTime(int64_t seconds);
// Unix time of the day's first second (00:00:00 UTC).
int64_t DayStart(const Day& d);
// "YYYY-MM-DD".
std::string DayText(const Day& d);
// "daily-YYYY-MM-DD".
std::string DailyBoard(const Day& d);
// True when `board` is "daily-YYYY-MM-DD" of a real calendar day of the years
// 2000 to 9999 (no leading or trailing text, February 29 only in leap years).
bool ParseDailyBoard(std::string_view board, Day* out);
// The seed of that day's duel: a mix of the day number, below 2^31 so every
// reader of a seed (the command line, a replay, the web build) takes it as is.
uint64_t DailySeed(const Day& d);

}  // namespace common
