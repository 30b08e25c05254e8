#include <gtest/gtest.h>

// TALLOW_SOURCE_DIR and TALLOW_BINARY_DIR: defined in a file CMake writes into the build
// folder (cmake/test_paths.cpp.in), so the test support compiles the same in every clone.
void ExportTestPaths();

int main(int argc, char** argv) {
  ExportTestPaths();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
