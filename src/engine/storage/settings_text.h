#pragma once
#include <map>
#include <string>
#include <string_view>

namespace eng {

// The text form shared by settings.ini and config.ini: one `key=value` per line,
// blank lines and lines starting with '#' ignored, whitespace around key and value
// tolerated (so CRLF line ends read fine), a UTF-8 byte order mark skipped.

// A key is one or more printable ASCII characters other than '=', '#' and space.
// The game's keys are plain identifiers; anything else could not be read back.
bool IsValidKey(std::string_view key);

// Removes spaces, tabs, CR and other ASCII whitespace from both ends.
std::string_view TrimSpace(std::string_view text);

struct ParsedLines {
  std::map<std::string, std::string> values;  // last value wins for a repeated key
  int badLines = 0;                           // lines that are not `key=value`
  int firstBadLine = 0;                       // 1-based, 0 when there is none
  int duplicateKeys = 0;                      // lines whose key appeared earlier
};
// Splits at the first '='. Values keep inner spaces; a value with control
// characters (binary garbage) makes the line bad.
ParsedLines ParseKeyValueLines(std::string_view text);

struct ParsedSettings {
  std::map<std::string, int> values;  // every line that still parses
  int badLines = 0;                   // bad syntax, non-numbers, values outside int
  int firstBadLine = 0;
  int duplicateKeys = 0;
  // A duplicate is flagged too: we never write one, so it means a damaged or
  // hand-merged file, and the kept copy preserves the value we dropped.
  bool Damaged() const { return badLines > 0 || duplicateKeys > 0; }
};
ParsedSettings ParseSettingsText(std::string_view text);

// The exact text Settings writes: a comment line, then `key=value` sorted by key.
std::string FormatSettingsText(const std::map<std::string, int>& values);

}  // namespace eng
