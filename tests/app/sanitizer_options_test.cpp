// In the sanitizer build every program carries the sanitizer options it needs
// (cmake/sanitizer_defaults.cpp), whoever starts it: a test's child process or a
// developer's shell gets them without setting the environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "app/launch.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
#else
constexpr bool kAsan = false;
#endif

// The value AddressSanitizer reports for a flag under ASAN_OPTIONS=help=1 ("" if absent).
std::string FlagValue(const std::string& help, const std::string& flag) {
  std::smatch m;
  const std::regex line("\\s" + flag + "\\s*\\n?\\s*-[^\\n]*\\(Current Value: ([a-z0-9]+)\\)");
  return std::regex_search(help, m, line) ? m[1].str() : "";
}

TEST(SanitizerBuild, EveryProgramCarriesItsDefaultOptions) {
  if (!kAsan) GTEST_SKIP() << "not a sanitizer build";
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  struct Case {
    std::string program, args;
  };
  const Case cases[] = {
      {launch::Program("tallowmoor"), "--version"},
      {launch::Program("tallowmoor-lab"), "--help"},
      {launch::Program("tallowmoor-server"), "--help"},
      {launch::Program("fuzz/replay_options"), "/nonexistent 0 1"},
      {self, "--gtest_list_tests"},
  };
  int checked = 0;
  for (const Case& c : cases) {
    if (c.program.empty()) continue;  // not built in this tree
    SCOPED_TRACE(c.program);
    // The environment names other flags only: the built-in defaults must still hold.
    launch::Result r = launch::Run("ASAN_OPTIONS=help=1:detect_leaks=1 " + c.program, c.args);
    EXPECT_EQ(FlagValue(r.err, "intercept_tls_get_addr"), "false") << r.err.substr(0, 2000);
    EXPECT_EQ(FlagValue(r.err, "detect_leaks"), "true");
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

}  // namespace
