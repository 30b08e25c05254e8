#pragma once
// Helpers for the service, shop and menu tests: a scratch data folder, captured
// log lines, and input injected through the same script path as --input.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "support/scratch_dir.h"

namespace service_test {

namespace fs = std::filesystem;

class ScratchDir : public testsupport::ScratchDir {
 public:
  ScratchDir() : testsupport::ScratchDir("tallow-services") {}
};
using testsupport::ReadFile;
using testsupport::WriteFile;

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Collects log lines (quietly) while alive.
class LogCapture {
 public:
  LogCapture() {
    previous_ = eng::SetLogSink([this](const std::string& line) { lines.push_back(line); }, true);
  }
  ~LogCapture() { eng::SetLogSink(previous_); }
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  bool Any(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;

 private:
  eng::LogSink previous_;
};

// Plays script lines whose frame numbers count from the next frame (0 = next).
inline void Inject(eng::World& world, const std::string& lines) {
  std::string shifted;
  for (const std::string& line : Lines(lines)) {
    std::istringstream in(line);
    uint64_t frame = 0;
    if (!(in >> frame)) continue;
    std::string rest;
    std::getline(in, rest);
    shifted += std::to_string(world.time().frameCount + frame) + rest + "\n";
  }
  eng::InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(shifted, "test input", &error)) << error;
  world.GetOrCreateModule<eng::InputModule>().SetScript(script);
}

inline void Frames(eng::World& world, int n, float dt = 1.f / 60) {
  for (int k = 0; k < n; ++k) world.Frame(dt);
}

}  // namespace service_test
