#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/handle.h"

using namespace eng;

// The packed word carries all 64 bits on every platform: a 32-bit build that put it
// in a pointer-sized integer would lose the index and resolve every collider to slot 0.
TEST(PackHandle, RoundTripsEveryBitOfIndexAndGeneration) {
  const Handle cases[] = {
      {0, 1, 7}, {1, 1, 7}, {0xffffffffu, 1, 7}, {1, 0xffffffffu, 7}, {0x80000001u, 0x7ffffffeu, 7},
  };
  for (const Handle& h : cases) {
    const uint64_t bits = PackHandle(h);
    EXPECT_EQ(UnpackHandle(bits, 7), h) << h.index << "/" << h.gen;
    volatile uint64_t stored = bits;  // through memory, as Box2D keeps it
    EXPECT_EQ(UnpackHandle(stored, 7).index, h.index);
  }
  // Different handles never share a word, so map keys stay distinct.
  EXPECT_NE(PackHandle({1, 2, 0}), PackHandle({2, 1, 0}));
  EXPECT_NE(PackHandle({0, 1, 0}), PackHandle({1, 1, 0}));
  // The unpacking world is the one given, not the packed one.
  EXPECT_EQ(UnpackHandle(PackHandle({3, 4, 9}), 2).world, 2u);
}
