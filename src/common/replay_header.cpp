/*
 * Parses the text lines in front of a replay's event block into a ReplayHeader. The first line
 * must hold the magic word and the version; after it lines may come in any order until the events
 * line, which ends the header and is accepted only once build, seed, scene and frames have been
 * seen. The result is gathered in a local and moved to the caller on success, so a failed read
 * leaves `out` untouched.
 */
#include "common/replay_header.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace common {
namespace {

constexpr size_t kMaxLine = 4096;

// Digits are checked by hand because strtoull would also take leading spaces and a sign. The
// largest 64-bit value has 20 digits, and a 20-digit number beyond it is caught through errno; in
// that case `out` has already been written although the result is false.
bool WholeNumber(const std::string& s, uint64_t* out) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  errno = 0;
  *out = std::strtoull(s.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

// A '=' inside a key would move the point where the reader splits key from value.
bool IsReplayKey(std::string_view key) {
  if (key.empty()) return false;
  for (unsigned char c : key)
    if (c <= 0x20 || c >= 0x7F || c == '=' || c == '#') return false;
  return true;
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted, and so is an empty value.
bool IsOneLineValue(std::string_view v) {
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool ReadReplayHeader(const std::string& bytes, ReplayHeader* out, std::string* error) {
  ReplayHeader r;
  size_t at = 0;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = lineNo > 0 ? "line " + std::to_string(lineNo) + ": " + why : why;
    return false;
  };
  bool sawBuild = false, sawSeed = false, sawScene = false, sawFrames = false;
  while (true) {
    const size_t nl = bytes.find('\n', at);
    // A line of exactly 4096 bytes still passes. The events line returns before the next search,
    // so the event bytes are never taken for header lines.
    if (nl == std::string::npos || nl - at > kMaxLine)
      return fail(lineNo == 0 ? "not a replay" : "cut off before its events");
    const std::string line = bytes.substr(at, nl - at);
    at = nl + 1;
    ++lineNo;
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    uint64_t n = 0;
    if (lineNo == 1) {
      if (key != kReplayMagic) return fail("not a replay (it does not start with '" + std::string(kReplayMagic) + "')");
      if (!WholeNumber(value, &n) || n == 0) return fail("a bad format version '" + value + "'");
      if (n > static_cast<uint64_t>(kReplayFormatVersion))
        return fail("format version " + value + " is newer than this program reads (" +
                    std::to_string(kReplayFormatVersion) + ")");
      r.formatVersion = static_cast<int>(n);
    } else if (key == "build" && IsOneLineValue(value)) {
      r.build = value, sawBuild = true;
    } else if (key == "seed" && WholeNumber(value, &n)) {
      r.seed = n, sawSeed = true;
    } else if (key == "scene" && !value.empty() && IsOneLineValue(value)) {
      r.scene = value, sawScene = true;
    } else if (key == "screen") {
      int w = 0, h = 0;
      char tail = 0;
      // The extra %c catches trailing text: "1280 720x" fills three fields instead of two and is
      // refused.
      if (std::sscanf(value.c_str(), "%d %d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return fail("a bad screen size '" + value + "'");
      r.screenWidth = w, r.screenHeight = h;
    } else if (key == "frames" && WholeNumber(value, &n) && n <= 1000000000ull) {
      r.frames = n, sawFrames = true;
    } else if (key == "fingerprint" && value.size() == 16 &&
               value.find_first_not_of("0123456789abcdef") == std::string::npos) {
      r.fingerprint = value;
    } else if (key == "setting" || key == "config") {
      // Splits at the first '=', so "a=b=c" is key "a" with value "b=c".
      const size_t eq = value.find('=');
      const std::string k = value.substr(0, eq == std::string::npos ? 0 : eq);
      const std::string v = eq == std::string::npos ? "" : value.substr(eq + 1);
      if (eq == std::string::npos || !IsReplayKey(k) || !IsOneLineValue(v)) return fail("a bad " + key + " line");
      if (key == "config")
        r.config[k] = v;
      else
        r.settings.push_back({k, v, lineNo});
    } else if (key == "events") {
      unsigned long long size = 0;
      unsigned int crc = 0;
      char tail = 0;
      if (std::sscanf(value.c_str(), "%llu crc %8x%c", &size, &crc, &tail) != 2) return fail("a bad events line");
      if (!sawBuild || !sawSeed || !sawScene || !sawFrames)
        return fail("the header misses build, seed, scene or frames");
      // `at` is already past the newline of the events line, so what remains must be exactly the
      // event block.
      if (bytes.size() - at != size)
        return fail("the events are " + std::to_string(bytes.size() - at) + " bytes, the header says " +
                    std::to_string(size) + " (cut off or joined to something)");
      r.eventsSize = size;
      r.eventsCrc = crc;
      r.eventsAt = at;
      r.eventsLine = lineNo;
      *out = std::move(r);
      return true;
    } else {
      return fail("unexpected '" + key.substr(0, 40) + "'");
    }
  }
}

// Searches from the back so the last line for a key decides; if that one is malformed the result
// is false, with no fallback to an earlier line. The magnitude must fit INT64_MAX, so the negation
// cannot overflow, and the lowest int64 value is refused.
bool SettingInt(const ReplayHeader& h, std::string_view key, int64_t* out) {
  for (auto it = h.settings.rbegin(); it != h.settings.rend(); ++it) {
    if (it->key != key) continue;
    const std::string& v = it->value;
    const bool negative = !v.empty() && v[0] == '-';
    uint64_t n = 0;
    if (!WholeNumber(negative ? v.substr(1) : v, &n) || n > static_cast<uint64_t>(INT64_MAX)) return false;
    *out = negative ? -static_cast<int64_t>(n) : static_cast<int64_t>(n);
    return true;
  }
  return false;
}

}  // namespace common
