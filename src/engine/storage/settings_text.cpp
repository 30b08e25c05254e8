/*
 * Turns settings text into key/value maps and back, with no file access. Both parsers run on
 * ForEachLine, which cuts the text into lines, has SplitLine classify each, and passes pairs and
 * bad lines to callbacks. A bad line is counted and skipped, so the lines around it survive. Views
 * handed to the callbacks point into the caller's text, so the parsers copy what they keep into
 * strings.
 */
#include "engine/storage/settings_text.h"

#include <charconv>
#include <functional>
#include <optional>

namespace eng {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Tabs and bytes from 0x80 up pass, so a value may hold UTF-8 text.
bool HasControlChars(std::string_view text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t') return true;
    if (u == 0x7f) return true;
  }
  return false;
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

enum class LineKind { kSkip, kPair, kBad };

LineKind SplitLine(std::string_view line, KeyValue& out) {
  const std::string_view trimmed = TrimSpace(line);
  if (trimmed.empty() || trimmed.front() == '#') return LineKind::kSkip;
  // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
  const size_t eq = trimmed.find('=');
  if (eq == std::string_view::npos) return LineKind::kBad;
  out.key = TrimSpace(trimmed.substr(0, eq));
  out.value = TrimSpace(trimmed.substr(eq + 1));
  if (!IsValidKey(out.key) || HasControlChars(out.value)) return LineKind::kBad;
  return LineKind::kPair;
}

// Calls pair(lineNumber, kv) for each well-formed line and bad(lineNumber) for the rest.
void ForEachLine(std::string_view text, const std::function<void(int, const KeyValue&)>& pair,
                 const std::function<void(int)>& bad) {
  // A UTF-8 byte order mark would otherwise stick to the first line and make even a '#' header
  // count as bad.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack '\n'; npos + 1 would wrap to 0 and loop forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank and comment lines count too, so reported numbers match a text editor.
    ++number;
    KeyValue kv;
    switch (SplitLine(line, kv)) {
      case LineKind::kSkip: break;
      case LineKind::kPair: pair(number, kv); break;
      case LineKind::kBad: bad(number); break;
    }
  }
}

// The whole text must be a number that fits an int: "12x", "" and "2147483648" all give nullopt.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;  // hand-edited "+5" is still a number
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  return value;
}

}  // namespace

bool IsValidKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '=' || c == '#') return false;
  }
  return true;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

ParsedLines ParseKeyValueLines(std::string_view text) {
  ParsedLines result;
  ForEachLine(
      text,
      [&](int, const KeyValue& kv) {
        auto [it, inserted] = result.values.insert_or_assign(std::string(kv.key), std::string(kv.value));
        if (!inserted) ++result.duplicateKeys;
      },
      [&](int number) {
        if (result.badLines++ == 0) result.firstBadLine = number;
      });
  return result;
}

ParsedSettings ParseSettingsText(std::string_view text) {
  ParsedSettings result;
  auto markBad = [&](int number) {
    if (result.badLines++ == 0) result.firstBadLine = number;
  };
  ForEachLine(
      text,
      [&](int number, const KeyValue& kv) {
        // A bad number leaves an earlier value alone: "coins=5" then "coins=x" keeps 5 and counts
        // one bad line, no duplicate.
        const std::optional<int> value = ParseInt(kv.value);
        if (!value) {
          markBad(number);
          return;
        }
        auto [it, inserted] = result.values.insert_or_assign(std::string(kv.key), *value);
        if (!inserted) ++result.duplicateKeys;
      },
      markBad);
  return result;
}

// Nothing is escaped, so keys must already satisfy IsValidKey to read back unchanged.
std::string FormatSettingsText(const std::map<std::string, int>& values) {
  std::string text = "# Tallowmoor settings: one key=value per line, sorted by key.\n";
  for (const auto& [key, value] : values) {
    text += key;
    text += '=';
    text += std::to_string(value);
    text += '\n';
  }
  return text;
}

}  // namespace eng
