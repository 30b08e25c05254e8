#pragma once
// What the game adds to a run: the run counters for the summary, and with
// --autoplay the built-in archer.
#include "app/runner.h"

namespace app {

RunHooks GameHooks(const Options& options);

}  // namespace app
