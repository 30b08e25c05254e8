#include "engine/core/same_math.h"
#include "engine/core/bits.h"
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace eng;

namespace {

uint32_t Bits(float f) { return eng::BitCast<uint32_t>(f); }

// Distance in floats between a result and the double-precision truth.
bool WithinOneUlp(float got, double truth) {
  const float t = static_cast<float>(truth);
  return got == t || got == std::nextafter(t, std::numeric_limits<float>::infinity()) ||
         got == std::nextafter(t, -std::numeric_limits<float>::infinity());
}

}  // namespace

// The same bits on every build: this table runs on the desktop and in the wasm32
// build under node. The inputs include angles where glibc's sinf and cosf give
// the next float over, so a build that used its C library's would fail here.
TEST(SameMath, GivesTheSameBitsOnEveryBuild) {
  struct Case {
    float x;
    uint32_t sin, cos;
  };
  const Case cases[] = {
      {0x1.fc685cp-4f, 0x3dfd8d35, 0x3f7e07cf}, {0x1.6cfd4p-3f, 0x3e3587b5, 0x3f7bf1fe},
      {0x1.2b5742p-1f, 0x3f0d49d2, 0x3f557ad0}, {0x1.a5b9f2p-1f, 0x3f3bd0c6, 0x3f2df535},
      {0x1p-1f, 0x3ef57744, 0x3f60a940},        {-0x1.4p+1f, 0xbf193578, 0xbf4d17bf},
      {0x1.9p+6f, 0xbf01a12e, 0x3f5cc0ee},      {0x1.86ap+16f, 0x3d126d55, 0xbf7fd61c},
      {0x1.921fb6p+1f, 0xb3bbbd2e, 0xbf800000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(Sin(c.x)), c.sin) << std::hexfloat << c.x;
    EXPECT_EQ(Bits(Cos(c.x)), c.cos) << std::hexfloat << c.x;
  }
  EXPECT_EQ(Bits(Atan2(-0x1.d59c3ap-1f, 0x1.e4744cp-4f)), 0xbfb8a593u);
  EXPECT_EQ(Bits(Atan2(-3, -4)), 0xc01fe0bbu);
  EXPECT_EQ(Bits(Atan2(0.25f, 2)), 0x3dfeadd5u);
  EXPECT_EQ(Bits(Exp(0.5f)), 0x3fd3094cu);
  EXPECT_EQ(Bits(Exp(-2.5f)), 0x3da81c2eu);
}

// Within one float of the truth over the angles and arguments a duel sees.
TEST(SameMath, StaysWithinAnUlpOfTheTruth) {
  for (float x = -40; x < 40; x += 0.00731f) {
    ASSERT_TRUE(WithinOneUlp(Sin(x), std::sin(double(x)))) << std::hexfloat << x;
    ASSERT_TRUE(WithinOneUlp(Cos(x), std::cos(double(x)))) << std::hexfloat << x;
    ASSERT_TRUE(WithinOneUlp(Atan(x), std::atan(double(x)))) << std::hexfloat << x;
    const float y = x * 0.37f - 3;
    ASSERT_TRUE(WithinOneUlp(Atan2(y, x), std::atan2(double(y), double(x)))) << std::hexfloat << y << " " << x;
    ASSERT_TRUE(WithinOneUlp(Atan2(x, y), std::atan2(double(x), double(y)))) << std::hexfloat << x << " " << y;
    ASSERT_TRUE(WithinOneUlp(Exp(x), std::exp(double(x)))) << std::hexfloat << x;
  }
}

TEST(SameMath, HandlesZerosInfinitiesAndNaNs) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float pi = static_cast<float>(M_PI), half = static_cast<float>(M_PI / 2);
  EXPECT_EQ(Bits(Sin(-0.f)), Bits(-0.f));
  EXPECT_EQ(Cos(0.f), 1.f);
  EXPECT_TRUE(std::isnan(Sin(inf)) && std::isnan(Cos(-inf)) && std::isnan(Sin(nan)));
  struct Case {
    float y, x, want;
  };
  const Case atan2Cases[] = {
      {0.f, 1.f, 0.f},  {-0.f, 1.f, -0.f},   {0.f, -0.f, pi},    {-0.f, -1.f, -pi},
      {1.f, 0.f, half}, {-1.f, -0.f, -half}, {inf, inf, pi / 4}, {-inf, -inf, -static_cast<float>(3 * M_PI / 4)},
      {1.f, inf, 0.f},  {1.f, -inf, pi},     {-inf, 5.f, -half},
  };
  for (const Case& c : atan2Cases) EXPECT_EQ(Bits(Atan2(c.y, c.x)), Bits(c.want)) << c.y << ", " << c.x;
  EXPECT_TRUE(std::isnan(Atan2(nan, 1)) && std::isnan(Atan2(1, nan)));
  EXPECT_EQ(Atan(inf), half);
  EXPECT_EQ(Atan(-inf), -half);
  EXPECT_EQ(Exp(-inf), 0.f);
  EXPECT_EQ(Exp(inf), inf);
  EXPECT_EQ(Exp(100.f), inf);
  EXPECT_EQ(Exp(0.f), 1.f);
  EXPECT_TRUE(std::isnan(Exp(nan)));
}

namespace {

// Sin, Cos and SinCos against the series that define them, bit for bit; the count of
// disagreements (0 expected) and the first one.
struct Disagreement {
  uint64_t count = 0;
  float first = 0;
};
void CompareWithSeries(float x, Disagreement* d) {
  float s = 0, c = 0;
  SinCos(x, &s, &c);
  const uint32_t ws = Bits(same_math_detail::SinBySeries(x)), wc = Bits(same_math_detail::CosBySeries(x));
  if (Bits(Sin(x)) != ws || Bits(Cos(x)) != wc || Bits(s) != ws || Bits(c) != wc) {
    if (d->count++ == 0) d->first = x;
  }
}

}  // namespace

// The shorter polynomials decide only where they cannot round otherwise than the
// series: checked on every float of the angles a duel turns through (a body's
// angle, a joint's, an aim) at a stride, and across every exponent.
TEST(SameMath, TheShortPathsGiveTheSeriesBitsDensely) {
  struct Range {
    float from, to;
    uint32_t stride;  // in float bit patterns
  };
  const Range ranges[] = {
      {0.f, 0.0625f, 1021},  // near upright: the most common angles
      {0.0625f, 8.f, 31},    // up to a few turns
      {8.f, 4096.f, 257},    // many turns, as a spinning arrow's angle grows
  };
  Disagreement d;
  for (const Range& r : ranges) {
    for (uint32_t b = Bits(r.from); b < Bits(r.to); b += r.stride) {
      const float x = BitCast<float>(b);
      CompareWithSeries(x, &d);
      CompareWithSeries(-x, &d);
    }
  }
  // Every exponent, finite or not, at a coarse stride.
  for (uint64_t b = 0; b <= 0xffffffffu; b += 65521) CompareWithSeries(BitCast<float>(uint32_t(b)), &d);
  EXPECT_EQ(d.count, 0u) << "first at " << std::hexfloat << d.first;
}

// The same on all 2^32 floats (minutes): run by hand after touching the kernels,
//   build/release/tests/test_engine_core --gtest_also_run_disabled_tests --gtest_filter='*EveryFloat*'
TEST(SameMath, DISABLED_EveryFloatGivesTheSeriesBits) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
  std::vector<Disagreement> found(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([t, threads, &found] {
      for (uint64_t b = t; b <= 0xffffffffu; b += threads) CompareWithSeries(BitCast<float>(uint32_t(b)), &found[t]);
    });
  }
  for (std::thread& th : pool) th.join();
  uint64_t total = 0;
  for (const Disagreement& d : found) {
    total += d.count;
    if (d.count) ADD_FAILURE() << "disagrees first at " << std::hexfloat << d.first;
  }
  EXPECT_EQ(total, 0u);
}

// A world pose turns back by its parent's rotation with the parent's own sine and
// cosine, negated: the same bits as computing them for the negated angle. SinCos
// is odd and even to the bit below 3.5e15 radians (all 2^32 floats checked by
// hand); past 1e15 the pair is computed afresh, because there it is not.
TEST(SameMath, TheNegatedPairIsThePairOfTheNegatedAngle) {
  uint64_t wrong = 0;
  float first = 0;
  auto check = [&](float deg) {
    const SinCosPair got = SinCosNegated(SinCosDeg(deg), deg), want = SinCosDeg(-deg);
    if (Bits(got.s) != Bits(want.s) || Bits(got.c) != Bits(want.c)) {
      if (wrong++ == 0) first = deg;
    }
  };
  for (uint32_t b = 0; b < Bits(1e6f); b += 997) {  // every angle a duel turns through, at a stride
    check(BitCast<float>(b));
    check(-BitCast<float>(b));
  }
  // Around the bound and far past it, where some pairs are not odd and even (about
  // one float in 25): there the pair must be computed again.
  for (float from : {5.7e16f, 2.1e17f, 1e20f, 1e30f, 3e38f})
    for (uint32_t b = Bits(from), n = 0; n < 4096; ++n, ++b) {
      check(BitCast<float>(b));
      check(-BitCast<float>(b));
    }
  for (float odd : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    check(odd);
    check(-odd);
  }
  EXPECT_EQ(wrong, 0u) << "first at " << std::hexfloat << first;
}
