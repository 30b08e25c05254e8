// Replays that ask too much or were made to overflow the decoder: each is refused
// with one line before anything runs, and a replay never reaches a games service.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "app/replay.h"
#include "launch.h"
#include "support/hostile_http.h"
#include "support/scratch_dir.h"

using app::Replay;
using app::ReplayEvent;

namespace {

uint32_t Crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

void Varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// A whole file around a hand-made block of events, with a header of our choosing.
std::string File(const std::string& block, const std::string& frames = "100", const std::string& screen = "1280 720") {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(block));
  return "tallowmoor-replay 1\nbuild 0.1.0\nseed 1\nscene MainScreen\nscreen " + screen + "\nframes " + frames +
         "\nevents " + std::to_string(block.size()) + " crc " + crc + "\n" + block;
}

// Event heads: frames since the previous event << 3 | kind.
constexpr uint64_t kDown = 0, kMove = 1, kUp = 2, kKey = 3, kFrameTime = 4, kMoveRaw = 6;

std::string Decode(const std::string& bytes) {
  Replay r;
  std::string error;
  if (app::DecodeReplay(bytes, &r, &error)) return "ok";
  return error;
}

TEST(ReplayDecoderOverflow, DeltasThatWouldOverflowASignedSumAreRefusedBeforeTheyAreAdded) {
  struct Case {
    const char* name;
    std::string block;
    const char* says;
  };
  std::vector<Case> cases;
  {
    std::string b;  // a frame time, then a change by the largest amount: the sum overflows
    Varint(b, kFrameTime), Varint(b, 200);
    Varint(b, kFrameTime), Varint(b, ~0ull - 1);
    cases.push_back({"frame time delta 2^63-1", b, "frame time out of range"});
  }
  {
    std::string b;  // a move left, then by the most negative amount
    Varint(b, kMove), Varint(b, 1), Varint(b, 0);
    Varint(b, kMove), Varint(b, ~0ull), Varint(b, 0);
    cases.push_back({"x delta -2^63", b, "position out of range"});
  }
  {
    std::string b;
    Varint(b, kMove), Varint(b, 0), Varint(b, 2);
    Varint(b, kMove), Varint(b, 0), Varint(b, ~0ull - 1);
    cases.push_back({"y delta 2^63-1", b, "position out of range"});
  }
  {
    std::string b;  // a key code of the most negative value: llabs of it is undefined
    Varint(b, kKey), Varint(b, ~0ull);
    cases.push_back({"key -2^63", b, "bad key"});
  }
  {
    std::string b;  // a raw position far off screen, then a delta added to it
    Varint(b, kMoveRaw);
    const float huge = 1e30f;
    uint32_t bits;
    std::memcpy(&bits, &huge, 4);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 4; ++i) b += static_cast<char>((bits >> (8 * i)) & 0xFF);
    Varint(b, kMove), Varint(b, 2), Varint(b, 2);
    cases.push_back({"raw 1e30 then a move", b, "position out of range"});
  }
  for (const Case& c : cases) {
    const std::string said = Decode(File(c.block));
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
  }
}

TEST(ReplayLimits, WhatAReplayMayAskIsBounded) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;  // "ok" for one just inside the limit
  };
  std::vector<Case> cases;
  cases.push_back({"frames at the limit", File("", std::to_string(Replay::kMaxFrames)), "ok"});
  cases.push_back({"one frame more", File("", std::to_string(Replay::kMaxFrames + 1)), "more than a replay may run"});
  cases.push_back({"a billion frames", File("", "1000000000"), "more than a replay may run"});
  cases.push_back({"the largest screen --size allows", File("", "100", "8192 8192"), "ok"});
  cases.push_back({"a screen of 16384", File("", "100", "16384 16384"), "bad screen size"});
  cases.push_back({"a screen too small for --size", File("", "100", "100 50"), "bad screen size"});
  {
    std::string b;  // as many events in one frame as allowed
    for (size_t i = 0; i < Replay::kMaxEventsPerFrame; ++i) Varint(b, kUp), Varint(b, 0);
    cases.push_back({"events in a frame at the limit", File(b), "ok"});
    Varint(b, kDown), Varint(b, 0), Varint(b, 0), Varint(b, 0);
    cases.push_back({"one event more in that frame", File(b), "events in one frame"});
  }
  {
    // A frame time of a whole second: the game takes a third of one, so 54,000
    // frames are the five hours; one more is too much.
    const uint64_t fits = static_cast<uint64_t>(Replay::kMaxSimulatedSeconds * 3) - 1;
    std::string b;
    Varint(b, kFrameTime), Varint(b, 2 * 10000);
    cases.push_back({"long frames within the time", File(b, std::to_string(fits)), "ok"});
    cases.push_back({"long frames past the time", File(b, std::to_string(fits + 2)), "s of play"});
  }
  for (const Case& c : cases) {
    const std::string said = Decode(c.bytes);
    if (std::string(c.says) == "ok")
      EXPECT_EQ(said, "ok") << c.name;
    else
      EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
  }
}

TEST(ReplayFiles, AFifoIsRefusedAtOnceAndASaveIsWholeWithNothingLeftBeside) {
  testsupport::ScratchDir dir("tallow-replay-files");
  const std::string fifo = dir / "pipe.rep";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Replay r;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(app::LoadReplay(fifo, &r, &error));  // nobody writes: a plain open would wait for ever
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5);
  EXPECT_NE(error.find("cannot read the replay"), std::string::npos) << error;

  Replay rec;
  rec.build = "0.1.0", rec.seed = 7, rec.scene = "MainScreen", rec.frames = 10;
  rec.events = {{ReplayEvent::Kind::Key, 3, {}, 27}};
  const std::string path = dir / "run.rep";
  testsupport::WriteFile(path, "an older file");
  ASSERT_TRUE(app::SaveReplay(rec, path, &error)) << error;
  Replay back;
  ASSERT_TRUE(app::LoadReplay(path, &back, &error)) << error;
  EXPECT_EQ(back.events, rec.events);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST(ReplayService, PlayingAReplayNeverTalksToItsRecordedGamesService) {
  NEED_PROGRAM("tallowmoor");
  hostile::Server server(hostile::SignsInThen(
      [](const hostile::Request&, hostile::Connection& c) { c.Answer(200, R"({"entries":[],"best":0})"); }));
  testsupport::ScratchDir dir("tallow-replay-service");
  Replay rec;
  rec.build = "0.1.0", rec.seed = 3, rec.scene = "MainScreen", rec.frames = 240;
  rec.config = {{"games_service_url", server.url()}};
  std::string error;
  ASSERT_TRUE(app::SaveReplay(rec, dir / "run.rep", &error)) << error;
  const launch::Result run = launch::Run(launch::Program(), "--headless --replay " + (dir / "run.rep"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(server.connections(), 0) << run.err;
}

}  // namespace
