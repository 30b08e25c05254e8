#pragma once
// Replays: what a run started from and every input event the game saw, so the
// run can be played again, bit for bit.
//
// File: a few text lines, then the events in a compact binary block.
//   tallowmoor-replay 1                 format version
//   build 0.1.0                         version of the program that recorded it
//   seed 1
//   scene MainScreen                    first scene
//   screen 1280 720                     screen pixels the pointer positions are in
//   frames 36000                        frames the recording ran
//   fingerprint 9f0c...                 the recorded run's state fingerprint
//   setting coin=12                     the settings the run started from, one per line
//   config app_id=com.tallowmoor.game   config.ini values it started from, one per line
//   config safe_area=141,0,141,63       the screen's safe-area insets (pixels L,T,R,B) as it
//                                       started, when not all 0; none: played without insets
//   events 41234 crc 1a2b3c4d           byte count and CRC-32 of the block that follows
//   <block>
// Each event of the block: a varint (frames since the previous event << 3 | kind),
// then its data. Positions are sixteenths of a pixel, as a zigzag varint of the
// change from the previous position; a position that is not a whole sixteenth is
// stored as two raw float32 instead. Frame times (only runs in a window have
// them) are tenths of a millisecond, written when they change.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/replay_header.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {
class InputModule;
}

namespace app {

// The config line of the recorded safe-area insets.
constexpr const char* kSafeAreaKey = "safe_area";

struct ReplayEvent {
  enum class Kind : uint8_t { Down, Move, Up, Key, FrameTime, FocusLost };
  Kind kind = Kind::Move;
  uint64_t frame = 0;
  eng::Vec2 point;  // Down, Move: screen pixels
  int value = 0;    // Down, Up: button; Key: key code, or a typed character as its negated code point;
                    // FrameTime: tenths of a millisecond
  bool operator==(const ReplayEvent&) const = default;
};

struct Replay {
  static constexpr int kFormatVersion = common::kReplayFormatVersion;
  // What a replay may ask of the program; a file beyond any of them is refused
  // as damaged. Frames: five hours at 60 a second. Simulated time: the same five
  // hours, each frame counted as the game takes it (at most a third of a second).
  // Events: more in one frame than any hand and window make, or in all, is not a
  // recording. The screen: what --size allows.
  static constexpr uint64_t kMaxFrames = 5 * 3600 * 60;
  static constexpr double kMaxSimulatedSeconds = 5 * 3600;
  static constexpr size_t kMaxEventsPerFrame = 4096;
  static constexpr size_t kMaxEvents = 8'000'000;
  static constexpr int kMinScreenWidth = 160, kMinScreenHeight = 90, kMaxScreenSide = 8192;
  int formatVersion = kFormatVersion;
  std::string build;  // version of the recording program
  uint64_t seed = 0;
  std::string scene;
  int screenWidth = 1280, screenHeight = 720;
  uint64_t frames = 0;
  std::string fingerprint;  // "" when unknown
  std::map<std::string, int> settings;
  std::map<std::string, std::string> config;
  std::vector<ReplayEvent> events;  // by frame, then in the order the game saw them
};

// Frame time in seconds of `units` tenths of a millisecond: the one conversion both
// the recording and the replay use, so both hand the game the same float.
float FrameSecondsOf(int units);

std::string EncodeReplay(const Replay& replay);
// False with a one-line `error` (what is wrong, where) for anything that is not a
// whole, undamaged replay of a format this program reads.
bool DecodeReplay(const std::string& bytes, Replay* out, std::string* error);
bool SaveReplay(const Replay& replay, const std::string& path, std::string* error);
bool LoadReplay(const std::string& path, Replay* out, std::string* error);

// Writes down the input the game sees each frame: runs after every source (the
// window, the input script, the autoplayer), before the UI and behaviours read it.
class ReplayRecorder : public eng::Module {
 public:
  int Order() const override { return -94; }
  void BeginFrame() override;
  // The frame time handed to the game this frame (runs in a window record theirs).
  void FrameTime(uint64_t frame, int units);
  const std::vector<ReplayEvent>& events() const { return events_; }

 private:
  eng::InputModule* input_ = nullptr;
  std::vector<ReplayEvent> events_;
  int lastUnits_ = -1;
};

// Feeds the recorded events to the input module in place of the window's, at
// the frames they came, through the same calls a finger takes.
class ReplayPlayer : public eng::Module {
 public:
  explicit ReplayPlayer(std::vector<ReplayEvent> events);
  // Shares the list with its owner (the runner reads the frame times from it): a
  // long replay is held once.
  explicit ReplayPlayer(std::shared_ptr<const std::vector<ReplayEvent>> events);
  int Order() const override { return -97; }  // right after the input module
  void BeginFrame() override;

 private:
  eng::InputModule* input_ = nullptr;
  std::shared_ptr<const std::vector<ReplayEvent>> events_;
  size_t next_ = 0;
};

}  // namespace app
