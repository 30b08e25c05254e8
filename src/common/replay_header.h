#pragma once
// The text header of a replay file (the format is described in app/replay.h):
// the one reader of it, for the game that plays replays and for the service
// that checks them before it queues one. Knows nothing of the engine or the
// service; the event block after the header is the game's to decode.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr const char* kReplayMagic = "tallowmoor-replay";
inline constexpr int kReplayFormatVersion = 1;

struct ReplayHeader {
  int formatVersion = kReplayFormatVersion;
  std::string build;
  uint64_t seed = 0;
  std::string scene;
  int screenWidth = 1280, screenHeight = 720;
  uint64_t frames = 0;
  std::string fingerprint;  // "" when unknown
  // "setting k=v" lines as written, in file order (the values are whole numbers
  // when the game wrote them; SettingInt reads one strictly).
  struct Setting {
    std::string key, value;
    int line = 0;
  };
  std::vector<Setting> settings;
  std::map<std::string, std::string> config;
  uint64_t eventsSize = 0;
  uint32_t eventsCrc = 0;
  size_t eventsAt = 0;  // offset of the event block in the bytes
  int eventsLine = 0;   // line number of the events line (for messages)
};

// A key of a setting or config line: printable ASCII other than '=', '#', space.
bool IsReplayKey(std::string_view key);
// A value that fits on one line: no control bytes.
bool IsOneLineValue(std::string_view value);

// Reads the header up to and including the events line; checks that exactly the
// announced number of bytes follows (not their checksum). False with a one-line
// `error` ("line N: what") otherwise.
bool ReadReplayHeader(const std::string& bytes, ReplayHeader* out, std::string* error);

// The last "setting key=..." value as a whole number; false when absent or not one.
bool SettingInt(const ReplayHeader& h, std::string_view key, int64_t* out);

}  // namespace common
