#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Tests find the sources and the built program through these.
  setenv("TALLOW_SOURCE_DIR", TALLOW_SOURCE_DIR_DEFAULT, 0);
  setenv("TALLOW_BINARY_DIR", TALLOW_BINARY_DIR_DEFAULT, 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
