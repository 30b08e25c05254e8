// Synthesised clips: lengths, loudness, decay, pitch, repeatability.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"

using namespace eng;

namespace {

float Peak(const AudioClip& c, size_t from, size_t to) {
  int p = 0;
  for (size_t i = from; i < to && i < c->samples.size(); ++i) p = std::max(p, std::abs(int(c->samples[i])));
  return p / 32767.f;
}

int ZeroCrossings(const AudioClip& c, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) n += (c->samples[i - 1] < 0) != (c->samples[i] < 0);
  return n;
}

TEST(Synth, ToneHasItsLengthLoudnessPitchAndDecay) {
  AudioClip t = Synth::Tone("pluck", 440, 0.5f, 8, 0.5f);
  EXPECT_EQ(t->name, "pluck");
  EXPECT_EQ(t->sampleRate, 44100);
  EXPECT_EQ(t->samples.size(), 22050u);
  EXPECT_NEAR(Peak(t, 0, 4410), 0.5f, 0.05f);
  EXPECT_LT(Peak(t, 19845, 22050), 0.5f * std::exp(-8 * 0.45f) + 0.01f) << "decays";
  EXPECT_EQ(t->samples.front(), 0) << "fades in: no click";
  // 440 Hz crosses zero 880 times a second.
  EXPECT_NEAR(ZeroCrossings(t, 0, 11025), 220, 3);
}

TEST(Synth, SweepGlidesFromOnePitchToTheOther) {
  AudioClip s = Synth::Sweep("whoosh", 200, 1600, 1.f);
  int early = ZeroCrossings(s, 0, 4410), late = ZeroCrossings(s, 39690, 44100);
  EXPECT_GT(late, early * 5);
  EXPECT_LT(late, early * 11);
}

TEST(Synth, NoiseIsRepeatableByNameAndLowPassDulls) {
  AudioClip a = Synth::Noise("thud", 0.2f), b = Synth::Noise("thud", 0.2f), c = Synth::Noise("hiss", 0.2f);
  EXPECT_EQ(a->samples, b->samples);
  EXPECT_NE(a->samples, c->samples);
  AudioClip dull = Synth::Noise("x", 0.2f, 0.05f, 0), bright = Synth::Noise("x", 0.2f, 1.f, 0);
  EXPECT_LT(ZeroCrossings(dull, 0, 8000) * 3, ZeroCrossings(bright, 0, 8000));
}

TEST(Synth, MixAddsPartsWithoutWrapping) {
  AudioClip a = Synth::Tone("a", 100, 0.1f, 0, 0.9f), b = Synth::Tone("b", 100, 0.3f, 0, 0.9f);
  AudioClip m = Synth::Mix("ab", {a, b, nullptr});
  EXPECT_EQ(m->samples.size(), b->samples.size());
  EXPECT_NEAR(Peak(m, 0, 4410), 1.f, 1e-3f) << "clamped, not wrapped round";
  for (size_t i = 0; i < 4410; ++i) ASSERT_GE(int(m->samples[i]) * int(a->samples[i]), 0) << "same sign as the parts";
  EXPECT_TRUE(Synth::Mix("none", {})->samples.empty());
}

TEST(Synth, SillyArgumentsStayBounded) {
  EXPECT_TRUE(Synth::Tone("neg", 440, -1)->samples.empty());
  EXPECT_EQ(Synth::Tone("long", 440, 1e9f)->samples.size(), 441000u) << "capped at ten seconds";
  EXPECT_NEAR(Peak(Synth::Tone("loud", 440, 0.1f, 0, 50), 0, 4410), 1.f, 1e-3f);
}

}  // namespace
