#pragma once
// Shared by the storage tests: a scratch folder per test and captured log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "support/scratch_dir.h"

namespace storage_test {

namespace fs = std::filesystem;

class ScratchDir : public testsupport::ScratchDir {
 public:
  ScratchDir() : testsupport::ScratchDir("tallow-storage") {}
};
using testsupport::ReadFile;
using testsupport::WriteFile;

// Names in `dir` that start with `prefix`, sorted.
inline std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Captures log lines (quietly) for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() {
    previous_ = eng::SetLogSink([this](const std::string& line) { lines_.push_back(line); }, true);
  }
  ~LogCapture() { eng::SetLogSink(std::move(previous_)); }
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  std::string Joined() const {
    std::string all;
    for (const auto& line : lines_) all += line + "\n";
    return all;
  }

 private:
  eng::LogSink previous_;
  std::vector<std::string> lines_;
};

}  // namespace storage_test
