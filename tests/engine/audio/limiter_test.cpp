// The end of the mix: quiet sound passes at its own level, a loud sum never
// passes the ceiling, and the gain comes back once it is quiet again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/limiter.h"

using namespace eng;

namespace {

// A stereo sine at `level` of full scale as the mixer hands it over (after the
// headroom the clips went in with).
std::vector<int16_t> Sine(float level, int frames, float hz = 1000) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const float x = level * Limiter::kMixHeadroom * std::sin(6.2831853f * hz * i / 44100.f);
    v[2 * i] = v[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(x, -1.f, 1.f) * 32767));
  }
  return v;
}

int PeakOf(const std::vector<int16_t>& v, size_t from = 0) {
  int p = 0;
  for (size_t i = from; i < v.size(); ++i) p = std::max(p, std::abs(int(v[i])));
  return p;
}

TEST(Limiter, QuietSoundComesOutAtItsOwnLevel) {
  Limiter l;
  auto v = Sine(0.4f, 4410);
  l.Process(v.data(), 4410, 2);
  EXPECT_NEAR(PeakOf(v) / 32767.f, 0.4f, 0.002f) << "the headroom is given back";
  EXPECT_FLOAT_EQ(l.gain(), 1.f);
}

TEST(Limiter, ALoudSumNeverPassesTheCeilingAndTheGainComesBack) {
  const int ceiling = static_cast<int>(std::lround(Limiter::kCeiling * 32767));
  for (float level : {0.95f, 1.3f, 2.f}) {  // 2: the mixer's own limit at this headroom
    Limiter l;
    auto loud = Sine(level, 4410);
    l.Process(loud.data(), 4410, 2);
    EXPECT_LE(PeakOf(loud), ceiling) << level;
    EXPECT_GE(PeakOf(loud, 2000), ceiling * 95 / 100) << level << ": held at the ceiling, not far under it";
    EXPECT_LT(l.gain(), 1.f);
    for (size_t i = 0; i < loud.size(); i += 2) ASSERT_EQ(loud[i], loud[i + 1]) << "both sides alike";
    auto quiet = Sine(0.3f, 44100);  // a second of quiet afterwards
    l.Process(quiet.data(), 44100, 2);
    EXPECT_NEAR(l.gain(), 1.f, 0.01f) << level;
    EXPECT_NEAR(PeakOf(quiet, 44100) / 32767.f, 0.3f, 0.01f);
  }
}

TEST(Limiter, NothingToDoIsHarmless) {
  Limiter l;
  l.Process(nullptr, 100, 2);
  std::vector<int16_t> one{100, -100};
  l.Process(one.data(), 0, 2);
  EXPECT_EQ(one[0], 100);
}

}  // namespace
