/*
 * Keeps settings in three maps, one for each source, inside a single static object whose mutex is
 * held for every access. Load builds the file layer on the side and then swaps it in whole; Get
 * searches the layers from strongest to weakest. Results are handed out as copies, so callers hold
 * nothing that a later change could alter.
 */
#include "engine/storage/config.h"

#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings_text.h"

namespace eng {
namespace {

constexpr size_t kMaxConfigBytes = 1u << 20;

struct ConfigValues {
  std::mutex mutex;
  std::map<std::string, std::string> overrides;  // Set
  std::map<std::string, std::string> file;       // config.ini
  std::map<std::string, std::string> defaults;   // SetDefault
};

ConfigValues& Values() {
  // Built on first use, and C++ makes that initialisation safe when several threads arrive at
  // once.
  static ConfigValues values;
  return values;
}

}  // namespace

void Config::Load(const std::string& dataDir) {
  // Stays empty when the folder or file cannot be used, so such a Load also clears the values of
  // the previous one.
  std::map<std::string, std::string> loaded;
  std::string error;
  const std::string dir = ResolveDataDir(dataDir, error);
  if (dir.empty()) {
    Log("Config: " + error + "; using built-in defaults.");
  } else {
    const std::string path = JoinPath(dir, "config.ini");
    std::string text;
    ReadOutcome outcome;
    const FileResult result = ReadSmallFile(path, kMaxConfigBytes, text, outcome);
    // A missing file counts as Ok with exists false, so it passes both branches without a log
    // line.
    if (!result.Ok()) {
      Log("Config: cannot read '" + path + "' (" + result.Describe() + "); using built-in defaults.");
    } else if (outcome.exists) {
      ParsedLines parsed = ParseKeyValueLines(text);
      // Values are not logged: some are account identifiers.
      if (parsed.badLines > 0 || outcome.tooLarge) {
        Log("Config: ignored " + std::to_string(parsed.badLines) + " bad line(s) in '" + path + "' (first at line " +
            std::to_string(parsed.firstBadLine) + ")" + (outcome.tooLarge ? ", and everything past 1 MiB" : "") +
            "; those keys use their defaults.");
      }
      loaded = std::move(parsed.values);
    }
  }
  // Locked only now, after the disk work, so a Get on another thread does not wait for the file.
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  values.file = std::move(loaded);
}

std::string Config::Get(const std::string& key) {
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  for (const auto* layer : {&values.overrides, &values.file, &values.defaults}) {
    const auto it = layer->find(key);
    // Being present is what counts: a key overridden with "" returns "" even if config.ini gives
    // it a value.
    if (it != layer->end()) return it->second;
  }
  return "";
}

std::map<std::string, std::string> Config::FileValues() {
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  return values.file;
}

void Config::UseFileValues(std::map<std::string, std::string> file) {
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  // Replaces the middle layer only, so a key given to Set still wins over these values.
  values.file = std::move(file);
}

void Config::SetDefault(const std::string& key, const std::string& value) {
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  values.defaults[key] = value;
}

void Config::Set(const std::string& key, const std::string& value) {
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  values.overrides[key] = value;
}

void Config::Reset() {
  ConfigValues& values = Values();
  std::lock_guard lock(values.mutex);
  values.overrides.clear();
  values.file.clear();
  values.defaults.clear();
}

}  // namespace eng
