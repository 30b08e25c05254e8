#pragma once
#include <map>
#include <string>

namespace eng {

// String settings: service identifiers, the store host, the app id. Nothing of the
// kind is a literal in code: each subsystem registers its documented default with
// SetDefault at start-up, and a tester or packager overrides it in DIR/config.ini,
// `key=value` lines (the same text form as settings.ini, values may contain '=').
//
// Lookup order: Set (runtime override) > config.ini > SetDefault > "".
// Safe to read from background service threads.
class Config {
 public:
  // Reads DIR/config.ini if present (an empty dir means SDL's per-user pref folder),
  // replacing values from an earlier Load. Never writes the file. Bad lines are
  // skipped with one log line; a missing file is normal and silent.
  static void Load(const std::string& dataDir);
  static std::string Get(const std::string& key);
  // The values read from config.ini by the last Load; UseFileValues puts such a set
  // in their place without touching any file (a replay runs with its recording's).
  static std::map<std::string, std::string> FileValues();
  static void UseFileValues(std::map<std::string, std::string> values);
  static void SetDefault(const std::string& key, const std::string& value);
  static void Set(const std::string& key, const std::string& value);
  // Forgets file values, defaults and overrides (tests).
  static void Reset();
};

}  // namespace eng
