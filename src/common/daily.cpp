/*
 * Converts between calendar days and day counts in whole-number arithmetic alone, and derives the
 * name and seed of a day's board from that. The two conversions are inverses that share one
 * scheme: years begin in March and are grouped into eras of 400 years, each 146097 days long.
 */
#include "common/daily.h"

#include <cstdio>

namespace common {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `n` digits.
bool Digits(std::string_view s, size_t at, size_t n, int* out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

// Howard Hinnant's days_from_civil: exact for the proleptic Gregorian calendar.
int64_t DaysFromCivil(const Day& d) {
  // With March first, the leap day ends the year and cannot shift a later month; January and
  // February count toward the year before.
  const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are moved down first to get the floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (d.month + 9) % 12;
  // Day of the March-based year: March 1 gives 0, January 1 (mp 10) gives 306.
  const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Day DayOfUnixTime(int64_t seconds) {
  // Floors as well: second -1 falls on day -1, which is 1969-12-31.
  int64_t z = (seconds >= 0 ? seconds : seconds - 86399) / 86400 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365; otherwise the last days of a year would spill
  // into the next.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  Day d;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

int64_t DayStart(const Day& d) { return DaysFromCivil(d) * 86400; }

std::string DayText(const Day& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string DailyBoard(const Day& d) { return kDailyBoardPrefix + DayText(d); }

bool ParseDailyBoard(std::string_view board, Day* out) {
  const std::string_view prefix = kDailyBoardPrefix;
  // The exact length keeps the fixed positions read below inside the text.
  if (board.size() != prefix.size() + 10 || board.substr(0, prefix.size()) != prefix) return false;
  const size_t at = prefix.size();
  Day d;
  if (!Digits(board, at, 4, &d.year) || board[at + 4] != '-' || !Digits(board, at + 5, 2, &d.month) ||
      board[at + 7] != '-' || !Digits(board, at + 8, 2, &d.day))
    return false;
  // The month is checked before DaysInMonth uses it as an index.
  if (d.year < 2000 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month)) return false;
  *out = d;
  return true;
}

uint64_t DailySeed(const Day& d) {
  // SplitMix64's finalizer over the day number: neighbouring days get unrelated
  // seeds. Fixed for good: changing it changes every stored daily replay's day.
  uint64_t x = static_cast<uint64_t>(DaysFromCivil(d)) + 0x7461'6c6c'6f77'6d6fULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  // Keeps the top 31 bits and sets the lowest, so the seed is odd and below 2^31.
  return (x >> 33) | 1;  // never 0, which some readers take as "no seed given"
}

}  // namespace common
