#pragma once
// Runs a built program of this project (tallowmoor, tallowmoor-lab) as a user
// does: arguments, exit status, standard output and error. Header-only; the
// program-level tests of this folder share it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "support/scratch_dir.h"

namespace launch {

struct Result {
  int status = -1;
  std::string out, err;
};

// The program's path in the build folder, or "" when it was not built.
inline std::string Program(const std::string& name = "tallowmoor") {
  const char* dir = std::getenv("TALLOW_BINARY_DIR");
  std::string p = dir ? std::string(dir) + "/" + name : "";
  return !p.empty() && access(p.c_str(), X_OK) == 0 ? p : "";
}

inline Result Run(const std::string& program, const std::string& args) {
  testsupport::ScratchDir dir("tallow-launch");
  const std::string cmd = program + " " + args + " > " + (dir / "out") + " 2> " + (dir / "err");
  const int rc = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = testsupport::ReadFile(dir / "out");
  r.err = testsupport::ReadFile(dir / "err");
  return r;
}

inline int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A summary without what the wall clock decides (and the speed measured by it).
inline std::string WithoutWallClock(const std::string& json) {
  static const std::regex wall("\"(wall_seconds|sim_speed)\":[-0-9.eE+]+,?");
  return std::regex_replace(json, wall, "");
}

}  // namespace launch

#define NEED_PROGRAM(name) \
  if (launch::Program(name).empty()) GTEST_SKIP() << "the " name " program is not built (TALLOW_BINARY_DIR/" name ")"
