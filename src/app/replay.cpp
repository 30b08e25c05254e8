/*
 * Writes and reads replay files, and moves input events between a running game and that format. A
 * replay is a header of text lines followed by a compact binary block of events, whose size and
 * checksum stand on the header's last line. Encoder and decoder keep the same running frame,
 * position and frame time and store differences from them, so events must be in frame order and
 * both sides must update that state alike. ReplayRecorder turns each frame's input into such
 * events, and ReplayPlayer feeds a list of them back at the same frame numbers. A file is decoded
 * into a local Replay and handed out only after its ranges, counts and total play time have
 * passed.
 */
#include "app/replay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/replay_header.h"
#include "engine/core/name_rules.h"
#include "engine/input/input_module.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings_text.h"

namespace app {
namespace {

constexpr size_t kMaxFileBytes = 64u << 20;  // far beyond any match; a bigger file is not ours

// Kinds in the block. Raw forms carry a position that is not a whole sixteenth.
enum Op : uint8_t {
  // These values are stored in files, so they must not be renumbered. They fill the low three bits
  // of an event's first number, and 0 to 7 are all taken.
  kDown = 0,
  kMove = 1,
  kUp = 2,
  kKey = 3,
  kFrameTime = 4,
  kDownRaw = 5,
  kMoveRaw = 6,
  kFocusLost = 7
};

// The common reflected CRC-32, as used by zip and PNG, over n bytes starting at from. The table is
// built once, at the first call. The caller must keep from + n within data, as no bound is checked
// here.
uint32_t Crc32(const std::string& data, size_t from, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = from; i < from + n; ++i) c = table[(c ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. 0
// still takes one byte, and a full 64-bit value takes ten.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}
// Folds the sign into the lowest bit so that small steps either way make short varints: 0, -1, 1,
// -2 become 0, 1, 2, 3. The left shift is done unsigned because shifting a large signed value
// could overflow.
uint64_t Zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// Undoes Zigzag: 3 gives 1 with its bits flipped, which is -2.
int64_t Unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }
// A zigzag value whose size is at most `limit`, checked before it is used in any
// sum: a damaged file must not overflow a signed number.
bool Bounded(uint64_t v, int64_t limit, int64_t* out) {
  // The shifted value is the size for positive numbers and one less than the size for negative
  // ones, so a limit of 20000 lets -20001 to 20000 through. With INT32_MAX as the limit, INT32_MIN
  // passes too, and ReplayPlayer has to allow for that.
  if ((v >> 1) > static_cast<uint64_t>(limit)) return false;
  *out = Unzigzag(v);
  return true;
}

// Lowest byte first whatever the machine's own order, with the exact bits kept: 1.0f is written as
// 00 00 80 3F.
void PutFloat(std::string& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A coordinate as whole sixteenths of a pixel, when it is one exactly.
bool Sixteenths(float v, int64_t* q) {
  // Multiplying by a power of two does not round, so the whole-number test below is exact: 10.0625
  // gives 161 and passes, while 10.1 does not.
  const float s = v * 16;
  // 16777216 sixteenths are 1048576 pixels, the same bound DecodeEvents puts on a position. The
  // finite test also keeps the cast below from meeting a value no integer can hold.
  if (!std::isfinite(s) || s != std::floor(s) || std::fabs(s) > 16777216.f) return false;
  *q = static_cast<int64_t>(s);
  return true;
}

// A cursor over the bytes from `from` up to `to`. It keeps a reference, so the string must outlive
// it. A failed read may already have moved the cursor, so the caller has to stop at the first
// failure.
class Reader {
 public:
  Reader(const std::string& data, size_t from, size_t to) : d_(data), at_(from), end_(to) {}
  bool Varint(uint64_t* v) {
    *v = 0;
    // The shift runs 0, 7, up to 63, so at most ten bytes are read. A run of bytes that still says
    // "more" after the tenth fails instead of going on.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= end_) return false;
      const uint8_t b = static_cast<uint8_t>(d_[at_++]);
      *v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool Float(float* f) {
    if (end_ - at_ < 4) return false;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<uint8_t>(d_[at_++])) << (8 * i);
    std::memcpy(f, &bits, sizeof bits);
    // Infinity and NaN are refused here, before any position is worked out from them.
    return std::isfinite(*f);
  }
  bool done() const { return at_ >= end_; }
  size_t at() const { return at_; }

 private:
  const std::string& d_;
  size_t at_, end_;
};

// The events must be sorted by frame: the gap is unsigned, and a step back would wrap to a huge
// number.
std::string EncodeEvents(const std::vector<ReplayEvent>& events) {
  std::string out;
  uint64_t frame = 0;
  int64_t qx = 0, qy = 0, units = 0;
  for (const ReplayEvent& e : events) {
    // Frames 10, 10 and 13 are stored as 10, 0 and 3.
    const uint64_t gap = e.frame - frame;
    frame = e.frame;
    int64_t nx = 0, ny = 0;
    const bool pointed = e.kind == ReplayEvent::Kind::Down || e.kind == ReplayEvent::Kind::Move;
    // Both coordinates must be whole sixteenths, or both are written raw. In the raw case nx and
    // ny may be half filled, but they are not read then.
    const bool exact = pointed && Sixteenths(e.point.x, &nx) && Sixteenths(e.point.y, &ny);
    uint8_t op = kMove;
    switch (e.kind) {
      case ReplayEvent::Kind::Down: op = exact ? kDown : kDownRaw; break;
      case ReplayEvent::Kind::Move: op = exact ? kMove : kMoveRaw; break;
      case ReplayEvent::Kind::Up: op = kUp; break;
      case ReplayEvent::Kind::Key: op = kKey; break;
      case ReplayEvent::Kind::FrameTime: op = kFrameTime; break;
      case ReplayEvent::Kind::FocusLost: op = kFocusLost; break;
    }
    // Gap and kind share one varint: a move two frames on is 2 * 8 + 1 = 17. Gaps up to 15 fit one
    // byte.
    PutVarint(out, gap << 3 | op);
    if (op == kDown || op == kDownRaw || op == kUp) PutVarint(out, static_cast<uint64_t>(e.value));
    if (op == kKey) PutVarint(out, Zigzag(e.value));
    if (op == kFrameTime) {
      // Stored as the change from the last frame time, starting from 0: times of 166 and then 167
      // units are written as 166 and 1.
      PutVarint(out, Zigzag(e.value - units));
      units = e.value;
    }
    if (op == kDown || op == kMove) {
      // Steps in sixteenths from the last position: x going from 10 to 10.5 is 160 to 168, a step
      // of 8, which zigzag makes 16 and one byte holds.
      PutVarint(out, Zigzag(nx - qx));
      PutVarint(out, Zigzag(ny - qy));
      qx = nx, qy = ny;
    } else if (op == kDownRaw || op == kMoveRaw) {
      PutFloat(out, e.point.x);
      PutFloat(out, e.point.y);
      // The next exact position is stored relative to this one, so a raw position is rounded to
      // the nearest sixteenth for reference. DecodeEvents rounds the same float the same way; if
      // either side changed alone, the positions after it would drift.
      qx = std::llround(e.point.x * 16.0), qy = std::llround(e.point.y * 16.0);
    }
  }
  return out;
}

// Reads what EncodeEvents wrote, up to `to` exactly. On failure *out still holds the events read
// before the fault, so the caller must throw it away.
bool DecodeEvents(const std::string& data, size_t from, size_t to, std::vector<ReplayEvent>* out, std::string* why) {
  Reader r(data, from, to);
  uint64_t frame = 0, frameOfCount = 0;
  size_t inFrame = 0;
  int64_t qx = 0, qy = 0, units = 0;
  while (!r.done()) {
    // Taken before the event is read, so an error names the byte where the faulty event begins,
    // counted from the start of the block.
    const size_t at = r.at() - from;
    auto bad = [&](const char* what) {
      *why = std::string(what) + " at byte " + std::to_string(at) + " of the events";
      return false;
    };
    uint64_t head = 0, v = 0;
    if (!r.Varint(&head)) return bad("a cut-off event");
    const uint8_t op = head & 7;
    // With a gap of at most 2^40, it would take 2^24 such events for the sum to pass 64 bits.
    // DecodeReplay later compares the frame with the replay's own length.
    if ((head >> 3) > (uint64_t{1} << 40)) return bad("a frame out of range");
    frame += head >> 3;
    // Frames never go back here, so one counter, reset when the frame changes, is enough.
    if (frame != frameOfCount) frameOfCount = frame, inFrame = 0;
    if (++inFrame > Replay::kMaxEventsPerFrame)
      return bad(("more than " + std::to_string(Replay::kMaxEventsPerFrame) + " events in one frame").c_str());
    if (out->size() >= Replay::kMaxEvents)
      return bad(("more than " + std::to_string(Replay::kMaxEvents) + " events").c_str());
    ReplayEvent e;
    e.frame = frame;
    switch (op) {
      case kDown:
      case kDownRaw:
      case kUp:
        // Compared as a 64-bit number before it is narrowed to int, so a huge value cannot turn
        // into a valid button.
        if (!r.Varint(&v) || v >= static_cast<uint64_t>(eng::InputModule::kButtons)) return bad("a bad button");
        e.value = static_cast<int>(v);
        e.kind = op == kUp ? ReplayEvent::Kind::Up : ReplayEvent::Kind::Down;
        break;
      case kMove:
      case kMoveRaw: e.kind = ReplayEvent::Kind::Move; break;
      case kKey:
        // Negative values are allowed: they are typed characters, as ReplayRecorder::BeginFrame
        // stores them.
        if (int64_t key = 0; !r.Varint(&v) || !Bounded(v, INT32_MAX, &key))
          return bad("a bad key");
        else
          e.value = static_cast<int>(key);
        e.kind = ReplayEvent::Kind::Key;
        break;
      case kFrameTime:
        if (!r.Varint(&v)) return bad("a cut-off frame time");
        // Two good frame times differ by 9999 at most, so this limit only keeps the sum small; the
        // test on the sum below is the real one.
        if (int64_t d = 0; !Bounded(v, 20000, &d))
          return bad("a frame time out of range");
        else
          units += d;
        // A frame lasts 1 to 10000 units, that is 0.0001 s to 1 s. Zero or less would let time
        // stand still or run back.
        if (units <= 0 || units > 10000) return bad("a frame time out of range");
        e.kind = ReplayEvent::Kind::FrameTime;
        e.value = static_cast<int>(units);
        break;
      case kFocusLost: e.kind = ReplayEvent::Kind::FocusLost; break;
      default: return bad("an unknown event kind");
    }
    if (op == kDown || op == kMove) {
      uint64_t dx = 0, dy = 0;
      if (!r.Varint(&dx) || !r.Varint(&dy)) return bad("a cut-off position");
      int64_t ddx = 0, ddy = 0;
      // Two good positions can lie at opposite ends of the range, so a step may be twice as long
      // as a position is large. The sum is tested again below.
      if (!Bounded(dx, 2 * 16777216, &ddx) || !Bounded(dy, 2 * 16777216, &ddy)) return bad("a position out of range");
      qx += ddx, qy += ddy;
      if (std::llabs(qx) > 16777216 || std::llabs(qy) > 16777216) return bad("a position out of range");
      // Whole numbers up to 2^24 fit a float exactly and dividing by 16 does not round, so the
      // recorded value comes back.
      e.point = {static_cast<float>(qx) / 16, static_cast<float>(qy) / 16};
    } else if (op == kDownRaw || op == kMoveRaw) {
      if (!r.Float(&e.point.x) || !r.Float(&e.point.y)) return bad("a bad position");
      // The next delta is added to these: a position off any screen is damage.
      if (!std::isfinite(e.point.x) || !std::isfinite(e.point.y) || std::fabs(e.point.x) > 1048576.f ||
          std::fabs(e.point.y) > 1048576.f)
        return bad("a position out of range");
      qx = std::llround(e.point.x * 16.0), qy = std::llround(e.point.y * 16.0);
    }
    out->push_back(e);
  }
  return true;
}

}  // namespace

// One unit is a ten-thousandth of a second: 167 gives 0.0167 s. The product is a double and is
// rounded to float once.
float FrameSecondsOf(int units) { return static_cast<float>(units * 1e-4); }

std::string EncodeReplay(const Replay& r) {
  std::ostringstream h;
  h << common::kReplayMagic << " " << r.formatVersion << "\n"
    << "build " << r.build << "\n"
    << "seed " << r.seed << "\n"
    << "scene " << r.scene << "\n"
    << "screen " << r.screenWidth << " " << r.screenHeight << "\n"
    << "frames " << r.frames << "\n";
  // An empty fingerprint gets no line at all.
  if (!r.fingerprint.empty()) h << "fingerprint " << r.fingerprint << "\n";
  for (const auto& [k, v] : r.settings) h << "setting " << k << "=" << v << "\n";
  // Only values a config.ini line can hold: they came from one.
  for (const auto& [k, v] : r.config)
    if (common::IsReplayKey(k) && common::IsOneLineValue(v)) h << "config " << k << "=" << v << "\n";
  // Encoded before the header is finished, since the events line states the block's size and
  // checksum. The block must follow that line's newline directly.
  const std::string block = EncodeEvents(r.events);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(block, 0, block.size()));
  h << "events " << block.size() << " crc " << crc << "\n";
  return h.str() + block;
}

bool DecodeReplay(const std::string& bytes, Replay* out, std::string* error) {
  common::ReplayHeader h;
  if (!common::ReadReplayHeader(bytes, &h, error)) return false;
  Replay r;
  r.formatVersion = h.formatVersion;
  r.build = h.build;
  r.seed = h.seed;
  r.scene = h.scene;
  r.screenWidth = h.screenWidth, r.screenHeight = h.screenHeight;
  r.frames = h.frames;
  r.fingerprint = h.fingerprint;
  r.config = h.config;
  for (const common::ReplayHeader::Setting& s : h.settings) {
    // The line is rebuilt and given to the settings parser, so a value gets the same form as one
    // read from settings text. One line must yield exactly one value, or the replay is refused.
    const eng::ParsedSettings parsed = eng::ParseSettingsText(s.key + "=" + s.value + "\n");
    if (parsed.Damaged() || parsed.values.size() != 1) {
      *error = "line " + std::to_string(s.line) + ": a bad setting line";
      return false;
    }
    r.settings[s.key] = parsed.values.begin()->second;
  }
  // What goes wrong in the block is told at the events line, as the header's faults are at theirs.
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(h.eventsLine) + ": " + why;
    return false;
  };
  // What this program may be asked to run: the header reader takes any sizes the
  // format can hold, the game only what it can play in bounded time and memory.
  if (r.frames > Replay::kMaxFrames)
    return fail("frames " + std::to_string(r.frames) + " is more than a replay may run (" +
                std::to_string(Replay::kMaxFrames) + ")");
  if (r.screenWidth < Replay::kMinScreenWidth || r.screenHeight < Replay::kMinScreenHeight ||
      r.screenWidth > Replay::kMaxScreenSide || r.screenHeight > Replay::kMaxScreenSide)
    return fail("a bad screen size " + std::to_string(r.screenWidth) + "x" + std::to_string(r.screenHeight) + " (" +
                std::to_string(Replay::kMinScreenWidth) + "x" + std::to_string(Replay::kMinScreenHeight) + " to " +
                std::to_string(Replay::kMaxScreenSide) + "x" + std::to_string(Replay::kMaxScreenSide) + ")");
  // Tested before decoding, so plain damage is reported as damage and not as some odd event. A
  // matching checksum does not prove the events well formed, so DecodeEvents still checks them.
  if (Crc32(bytes, h.eventsAt, h.eventsSize) != h.eventsCrc)
    return fail("the events do not match their checksum (damaged)");
  std::string why;
  if (!DecodeEvents(bytes, h.eventsAt, bytes.size(), &r.events, &why)) return fail(why);
  // Each frame takes the last frame time given at or before it, as the runner does.
  double simulated = 0, dt = 1.0 / 60;
  uint64_t since = 0;
  for (const ReplayEvent& e : r.events) {
    // Frames count from 0, so in a replay of 100 frames the last event may be at frame 99. This
    // also keeps r.frames - since below from wrapping.
    if (e.frame >= r.frames) return fail("an event at frame " + std::to_string(e.frame) + " after the last frame");
    if (e.kind != ReplayEvent::Kind::FrameTime) continue;
    // The frames before this event ran at the old length. With 120 frames and a change to 100
    // units at frame 60, that is 60 / 60 = 1 s here and 60 * 0.01 = 0.6 s after the loop, 1.6 s in
    // all, if maximumDeltaTime is no lower than 0.01.
    simulated += static_cast<double>(e.frame - since) * dt;
    since = e.frame;
    dt = std::min<double>(FrameSecondsOf(e.value), eng::TimeState{}.maximumDeltaTime);
  }
  // The stretch after the last change; with no frame time event it is the whole replay at 1/60 s.
  simulated += static_cast<double>(r.frames - since) * dt;
  if (simulated > Replay::kMaxSimulatedSeconds)
    return fail("its frame times add up to " + std::to_string(std::llround(simulated)) +
                " s of play, more than a replay may ask (" +
                std::to_string(static_cast<int>(Replay::kMaxSimulatedSeconds)) + " s)");
  *out = std::move(r);
  return true;
}

bool SaveReplay(const Replay& replay, const std::string& path, std::string* error) {
  // Whole or not at all: a kill mid-write leaves the old file (or none), never half.
  std::string dir = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent path, and the writer needs a folder.
  if (dir.empty()) dir = ".";
  eng::FileResult r = eng::WriteFileAtomically(dir, path, EncodeReplay(replay));
  if (!r.Ok()) {
    *error = "could not write the replay to " + path + " (" + r.Describe() + ")";
    return false;
  }
  return true;
}

bool LoadReplay(const std::string& path, Replay* out, std::string* error) {
  // The storage layer's reader: a regular file only (a FIFO or device is refused,
  // never waited on), and never more than a replay can be.
  std::string bytes;
  eng::ReadOutcome read;
  eng::FileResult r = eng::ReadSmallFile(path, kMaxFileBytes, bytes, read);
  // A missing file can come back as Ok with exists false, so both are tested, and the message
  // tells the two cases apart.
  if (!r.Ok() || !read.exists) {
    *error = path + ": cannot read the replay" + (r.Ok() ? std::string(" (no such file)") : " (" + r.Describe() + ")");
    return false;
  }
  if (read.tooLarge) {
    *error = path + ": not a replay (larger than any replay)";
    return false;
  }
  std::string why;
  if (!DecodeReplay(bytes, out, &why)) {
    *error = path + ": damaged replay: " + why;
    return false;
  }
  return true;
}

// --- recording and playing --------------------------------------------------------

void ReplayRecorder::FrameTime(uint64_t frame, int units) {
  // Only changes are recorded, as a frame time holds until the next one. A run at a steady rate
  // costs one event.
  if (units == lastUnits_) return;
  lastUnits_ = units;
  ReplayEvent e;
  e.kind = ReplayEvent::Kind::FrameTime;
  e.frame = frame;
  e.value = units;
  events_.push_back(e);
}

// Stores this frame's input in a fixed order: pointer events, typed text, keys, loss of focus.
// ReplayPlayer gives it back in that same order.
void ReplayRecorder::BeginFrame() {
  eng::World& w = eng::World::Current();
  // The module may not exist yet in the first frames, so it is looked up again until it is found
  // and then kept.
  if (!input_) input_ = w.GetModule<eng::InputModule>();
  if (!input_) return;
  const uint64_t frame = w.time().frameCount;
  for (const eng::PointerEvent& p : input_->events()) {
    ReplayEvent e;
    e.frame = frame;
    e.point = p.position;
    switch (p.kind) {
      case eng::PointerEvent::Kind::Down: e.kind = ReplayEvent::Kind::Down, e.value = p.button; break;
      case eng::PointerEvent::Kind::Move: e.kind = ReplayEvent::Kind::Move; break;
      // The format stores no position for a release, so the point is cleared here and the recorded
      // list matches the one read back from a file.
      case eng::PointerEvent::Kind::Up: e.kind = ReplayEvent::Kind::Up, e.value = p.button, e.point = {}; break;
    }
    events_.push_back(e);
  }
  // Typed text rides in key events, one character each as its negated code
  // point (key codes are never negative): the block's format stays as it was.
  const std::string& typed = input_->typed();
  for (size_t i = 0; i < typed.size();) {
    const size_t len = eng::names::ValidUtf8Length(std::string_view(typed).substr(i));
    if (len == 0) break;  // cannot happen: the input module keeps whole characters only
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Key;
    e.frame = frame;
    // "A" is code point 65 and is stored as -65.
    e.value = -static_cast<int>(eng::names::DecodeUtf8(std::string_view(typed).substr(i), len));
    events_.push_back(e);
    i += len;
  }
  for (int code : input_->keys()) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Key;
    e.frame = frame;
    e.value = code;
    events_.push_back(e);
  }
  // After the pointer events: the releases it caused are among them already.
  if (input_->focusLost()) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::FocusLost;
    e.frame = frame;
    events_.push_back(e);
  }
}

ReplayPlayer::ReplayPlayer(std::vector<ReplayEvent> events)
    : events_(std::make_shared<const std::vector<ReplayEvent>>(std::move(events))) {}
// Shares a list that is already held, so several players can use one recording without copying it;
// being const, it cannot be changed through any of them.
ReplayPlayer::ReplayPlayer(std::shared_ptr<const std::vector<ReplayEvent>> events) : events_(std::move(events)) {}

void ReplayPlayer::BeginFrame() {
  eng::World& w = eng::World::Current();
  if (!input_) {
    // Done once, at the first frame played. The module is created if need be, and live input is
    // switched off before the first recorded event goes in.
    input_ = &w.GetOrCreateModule<eng::InputModule>();
    input_->SetLiveInput(false);
  }
  const uint64_t frame = w.time().frameCount;
  const std::vector<ReplayEvent>& events = *events_;
  // next_ stays where the loop stops, at the first event of a later frame, so a call handles just
  // the events now due.
  for (; next_ < events.size() && events[next_].frame <= frame; ++next_) {
    const ReplayEvent& e = events[next_];
    if (e.frame < frame) continue;  // cannot happen with a sorted list; never replay late
    switch (e.kind) {
      case ReplayEvent::Kind::Down: input_->PointerDown(e.point, e.value); break;
      case ReplayEvent::Kind::Move: input_->PointerMove(e.point); break;
      case ReplayEvent::Kind::Up: input_->PointerUp(e.value); break;
      case ReplayEvent::Kind::Key:
        // The sign tells a key code from a typed character. INT32_MIN can come from a file but has
        // no positive int, so negating it would overflow; it is skipped.
        if (e.value >= 0)
          input_->KeyDown(e.value);
        else if (e.value != INT32_MIN)
          input_->TextTyped(eng::names::EncodeUtf8(static_cast<uint32_t>(-e.value)));
        break;
      case ReplayEvent::Kind::FocusLost: input_->FocusLost(); break;
      case ReplayEvent::Kind::FrameTime: break;  // the runner's
    }
  }
}

}  // namespace app
