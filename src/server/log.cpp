/*
 * Builds one JSON object per event and writes it, newline included, to stderr in a single call,
 * unless logging is switched off. The switch is atomic, so one thread may flip it while others
 * log. Players appear as a shortened keyed hash.
 */
#include "server/log.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "server/crypto.h"

namespace server {
namespace {
std::atomic<bool> g_enabled{true};

std::string Timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}
}  // namespace

void SetLogEnabled(bool on) { g_enabled = on; }

std::string LogRef(const std::string& playerId) {
  // A function static is set up once even when threads race here, so every reference in this
  // process uses the same key.
  static const std::string key = RandomHex(32);
  return Sha256Hex(key + playerId).substr(0, 16);
}

void LogEvent(const char* level, nlohmann::json fields) {
  if (!g_enabled) return;
  nlohmann::json line = {{"ts", Timestamp()}, {"level", level}};
  // Merged last, so a field named "ts" or "level" replaces the one set above.
  line.update(fields);
  // Outside text (a board name in a path) is escaped by the JSON writer; invalid
  // UTF-8 is replaced rather than thrown on.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace server
