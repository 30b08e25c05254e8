// The command line: the input is split at NUL bytes into arguments. Any list
// parses or fails with one non-empty reason; nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[k]);
  }
  if (size == 0) args.clear();
  app::Options options;
  std::string error;
  if (!app::ParseOptions(args, &options, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (options.frames < -1 || options.screenshotEvery < 0 || options.soakEvery < 0) std::abort();
  if (options.screenshotEvery > 0 && options.screenshotDir.empty()) std::abort();
  if (options.soakEvery > 0 && options.soakReport.empty()) std::abort();
  return 0;
}
