// A world with a store of its own: its values never reach the program's store
// or another world's, and the program's store is untouched by it.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/storage/settings.h"

using namespace eng;

namespace {

TEST(WorldStore, AWorldsOwnStoreKeepsItsValuesApart) {
  Settings::UseMemoryOnly();
  Settings::SetInt("coin", 5);  // the program's store (no world yet)
  {
    World a;
    Settings::UseMemoryOnlyForWorld(a);
    EXPECT_EQ(Settings::GetInt("coin"), 0) << "a fresh store";
    Settings::SetInt("coin", 100);
    {
      World b;  // no store of its own: the program's
      EXPECT_EQ(Settings::GetInt("coin"), 5);
      Settings::SetInt("coin", 6);
    }
    EXPECT_EQ(Settings::GetInt("coin"), 100) << "a is current again";
    EXPECT_EQ(Settings::DataDir(), "") << "memory only";
  }
  EXPECT_EQ(Settings::GetInt("coin"), 6) << "the program's store saw b's change, not a's";
  Settings::UseMemoryOnly();
}

}  // namespace
