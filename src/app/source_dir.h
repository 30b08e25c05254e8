#pragma once

namespace app {
// The source folder this build was configured from (where scripts/ lives). Defined in
// a file CMake writes into the build folder, so no other file of the program names a
// clone's path and each compiles the same in every clone (one compiler cache for all).
const char* SourceDir();
}  // namespace app
