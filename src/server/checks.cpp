/*
 * Checks ids, names, origins and daily-board times against fixed rules, keeping no state between
 * calls. The id checks compare ASCII ranges directly, so the locale has no say. Time functions
 * take the current time as an argument and count in seconds, leaving calendar work to the common
 * day helpers.
 */
#include "server/checks.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/name_rules.h"

namespace server {
namespace {

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

// Lowercase digits only: "AB" fails with a length of 2, "ab" passes.
bool IsHex(const std::string& s, size_t len) {
  if (s.size() != len) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsBoardId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!IsWordChar(c) && c != '.') return false;
  return true;
}

// Stricter than IsBoardId by one character: "a.b" passes there and fails here.
bool IsReportId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!IsWordChar(c)) return false;
  return true;
}

bool IsDisplayName(const std::string& name) { return eng::names::CheckName(name) == eng::names::NameFault::kNone; }

// Returns the canonical spelling, or an empty string for a rejected origin. A capitalised https
// host with port 0443 comes back in lowercase without the port.
std::string NormalizeCorsOrigin(const std::string& origin) {
  if (origin == "*") return origin;
  std::string o;
  for (char c : origin) o += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const bool https = o.rfind("https://", 0) == 0;
  if (!https && o.rfind("http://", 0) != 0) return "";
  const size_t hostStart = https ? 8 : 7;
  size_t hostEnd = o.size();
  if (hostStart < o.size() && o[hostStart] == '[') {  // [IPv6]
    // An IPv6 address holds colons itself, so its end is the bracket, not the first colon.
    hostEnd = o.find(']', hostStart);
    if (hostEnd == std::string::npos || hostEnd == hostStart + 1) return "";
    for (size_t i = hostStart + 1; i < hostEnd; ++i)
      if (!((o[i] >= '0' && o[i] <= '9') || (o[i] >= 'a' && o[i] <= 'f') || o[i] == ':' || o[i] == '.')) return "";
    ++hostEnd;
  } else {
    hostEnd = o.find(':', hostStart);
    if (hostEnd == std::string::npos) hostEnd = o.size();
    if (hostEnd == hostStart) return "";
    for (size_t i = hostStart; i < hostEnd; ++i)
      if (!((o[i] >= 'a' && o[i] <= 'z') || (o[i] >= '0' && o[i] <= '9') || o[i] == '.' || o[i] == '-')) return "";
  }
  if (hostEnd == o.size()) return o;
  // Only a port may follow the host: an origin has no path, not even "/".
  const std::string port = o.substr(hostEnd + 1);
  // Five digits at most keep the value within 99999, so stoi below cannot overflow.
  if (o[hostEnd] != ':' || port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return "";
  const int n = std::stoi(port);
  if (n < 1 || n > 65535) return "";
  // Browsers leave the scheme's own port out of Origin.
  if ((https && n == 443) || (!https && n == 80)) return o.substr(0, hostEnd);
  // Rebuilding from the number drops leading zeros: 08080 becomes 8080.
  return o.substr(0, hostEnd + 1) + std::to_string(n);
}

bool IsDailyBoard(const std::string& board) {
  common::Day day;
  return common::ParseDailyBoard(board, &day);
}

// The earlier limit wins. With one day kept and 7200 s of grace, the cut-off is 93600 s ago rather
// than 86400.
std::string FirstKeptDailyBoard(int64_t now, int keepDays, int64_t graceSeconds) {
  const int64_t byAge = now - int64_t{keepDays} * 86400;
  // A day whose window is still open began after now - grace - 1 day.
  const int64_t stillOpen = now - graceSeconds - 86400;
  return common::DailyBoard(common::DayOfUnixTime(std::min(byAge, stillOpen)));
}

// With 3600 s of grace and 60 s of skew, the window opens 60 s before the day starts and is over
// exactly 90000 s after it.
DayWindow DailyWindow(const common::Day& day, int64_t now, int64_t graceSeconds, int64_t skewSeconds) {
  const int64_t start = common::DayStart(day);
  if (now < start - skewSeconds) return DayWindow::kNotStarted;
  if (now >= start + 86400 + graceSeconds) return DayWindow::kOver;
  return DayWindow::kOpen;
}

}  // namespace server
