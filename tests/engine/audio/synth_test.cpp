// Synthesised clips: lengths, loudness, decay, pitch, repeatability.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"

using namespace eng;

namespace {

// Loudest sample in the range, with 32767 as 1. The range is cut at the clip's end, so an empty
// clip gives 0.
float Peak(const AudioClip& c, size_t from, size_t to) {
  int p = 0;
  for (size_t i = from; i < to && i < c->samples.size(); ++i) p = std::max(p, std::abs(int(c->samples[i])));
  return p / 32767.f;
}

// Counts sign changes, with zero taken as positive. Unlike Peak this does not stop at the clip's
// end, so `to` must not exceed the sample count.
int ZeroCrossings(const AudioClip& c, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i) n += (c->samples[i - 1] < 0) != (c->samples[i] < 0);
  return n;
}

// The lag (samples) at which the clip best matches itself: its period.
int Period(const AudioClip& c, size_t from, size_t to) {
  int best = 0;
  double top = -1e300;
  // Lags 40 to 999 cover pitches from about 1100 Hz down to 44 Hz. The clip must hold at least 999
  // samples beyond `to`, because the shifted copy reads that far.
  for (int lag = 40; lag < 1000; ++lag) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(c->samples[i]) * c->samples[i + lag];
    // The strict comparison keeps the shortest lag on a tie, since a periodic clip also matches
    // itself at multiples of its period.
    if (sum > top) top = sum, best = lag;
  }
  return best;
}

TEST(Synth, ToneHasItsLengthLoudnessPitchAndDecay) {
  AudioClip t = Synth::Tone("pluck", 440, 0.5f, 8, 0.5f);
  EXPECT_EQ(t->name, "pluck");
  EXPECT_EQ(t->sampleRate, 44100);
  EXPECT_EQ(t->samples.size(), 22050u);
  EXPECT_NEAR(Peak(t, 0, 4410), 0.5f, 0.05f);
  // Sample 19845 is 0.45 s in, where the decay of 8 leaves 0.5 * exp(-3.6), about 0.014; the extra
  // 0.01 is tolerance.
  EXPECT_LT(Peak(t, 19845, 22050), 0.5f * std::exp(-8 * 0.45f) + 0.01f) << "decays";
  EXPECT_EQ(t->samples.front(), 0) << "fades in: no click";
  // 440 Hz crosses zero 880 times a second.
  EXPECT_NEAR(ZeroCrossings(t, 0, 11025), 220, 3);
}

TEST(Synth, SweepGlidesFromOnePitchToTheOther) {
  AudioClip s = Synth::Sweep("whoosh", 200, 1600, 1.f);
  // The windows are the first and last tenth of a second. The end pitches stand 8 to 1, but each
  // window averages part of the glide: a straight one gives about 270 and 1530 Hz, a ratio near
  // 5.7. Hence the wide bounds of 5 and 11.
  int early = ZeroCrossings(s, 0, 4410), late = ZeroCrossings(s, 39690, 44100);
  EXPECT_GT(late, early * 5);
  EXPECT_LT(late, early * 11);
}

TEST(Synth, NoiseIsRepeatableByNameAndLowPassDulls) {
  AudioClip a = Synth::Noise("thud", 0.2f), b = Synth::Noise("thud", 0.2f), c = Synth::Noise("hiss", 0.2f);
  EXPECT_EQ(a->samples, b->samples);
  EXPECT_NE(a->samples, c->samples);
  // Both clips share a name, so only the third argument can account for the difference. The 8000
  // samples compared stay inside the 8820 that 0.2 s holds.
  AudioClip dull = Synth::Noise("x", 0.2f, 0.05f, 0), bright = Synth::Noise("x", 0.2f, 1.f, 0);
  EXPECT_LT(ZeroCrossings(dull, 0, 8000) * 3, ZeroCrossings(bright, 0, 8000));
}

TEST(Synth, MixScalesASumPastTheCeilingDownAsAWhole) {
  // For the first 4410 samples the two equal tones add up to 1.6, so the whole mix is scaled by
  // the ceiling over 1.6. The tail, where only b sounds at 0.8, then peaks at half the ceiling.
  // Clamping would leave it at 0.8.
  AudioClip a = Synth::Tone("a", 100, 0.1f, 0, 0.8f), b = Synth::Tone("b", 100, 0.3f, 0, 0.8f);
  // A null part is skipped, and the mix is as long as its longest part.
  AudioClip m = Synth::Mix("ab", {a, b, nullptr});
  EXPECT_EQ(m->samples.size(), b->samples.size());
  EXPECT_NEAR(Peak(m, 0, m->samples.size()), Synth::kPeakCeiling, 1e-3f) << "scaled to the ceiling, not clamped";
  // Scaled, not clipped: after the first part ends the second keeps its share.
  EXPECT_NEAR(Peak(m, 8820, m->samples.size()), Synth::kPeakCeiling / 2, 0.01f);
  for (size_t i = 0; i < 4410; ++i) ASSERT_GE(int(m->samples[i]) * int(a->samples[i]), 0) << "same sign as the parts";
  AudioClip quiet = Synth::Mix("quiet", {Synth::Tone("q", 100, 0.1f, 0, 0.2f)});
  EXPECT_NEAR(Peak(quiet, 0, 4410), 0.2f, 0.01f) << "a sum under the ceiling is left as it is";
  EXPECT_TRUE(Synth::Mix("none", {})->samples.empty());
}

TEST(Synth, SillyArgumentsStayBounded) {
  EXPECT_TRUE(Synth::Tone("neg", 440, -1)->samples.empty());
  EXPECT_EQ(Synth::Tone("long", 440, 1e9f)->samples.size(), 441000u) << "capped at ten seconds";
  EXPECT_NEAR(Peak(Synth::Tone("loud", 440, 0.1f, 0, 50), 0, 4410), Synth::kPeakCeiling, 1e-3f);
  EXPECT_LE(Peak(Synth::Band("loud band", 2000, 1e6f, 0.1f, 0, 50), 0, 4410), Synth::kPeakCeiling + 1e-4f);
  EXPECT_LE(Peak(Synth::Pluck("loud pluck", 1e6f, 0.1f, 7, 50), 0, 4410), Synth::kPeakCeiling + 1e-4f);
  // A pitch of 0 has no finite period, yet the call must still return a clip with samples.
  EXPECT_FALSE(Synth::Pluck("low", 0, 0.1f)->samples.empty());
}

// Nothing synthesised reaches full scale: the loudest sample of every kind of
// clip, at any volume asked for, stays at or under the ceiling.
TEST(Synth, NoGeneratorReachesFullScale) {
  const AudioClip clips[] = {Synth::Tone("t", 440, 0.2f, 0, 1),
                             Synth::Sweep("s", 200, 3000, 0.2f, 1),
                             Synth::Noise("n", 0.2f, 0.05f, 0, 1),
                             Synth::Noise("n2", 0.2f, 1.f, 0, 1),
                             Synth::Band("b", 2000, 500, 0.2f, 0, 1),
                             Synth::Pluck("p", 300, 0.3f, 1, 1),
                             Synth::Mix("m", {Synth::Tone("m1", 440, 0.2f, 0, 1), Synth::Tone("m2", 440, 0.2f, 0, 1)}),
                             Synth::Ambience("a", 3, 1)};
  for (const AudioClip& c : clips) {
    // Peak of an empty clip is 0, which would pass the ceiling check without testing anything.
    ASSERT_FALSE(c->samples.empty()) << c->name;
    // The tolerance of 1e-4 is about three 16-bit steps, room for rounding.
    EXPECT_LE(Peak(c, 0, c->samples.size()), Synth::kPeakCeiling + 1e-4f) << c->name;
  }
}

TEST(Synth, BandAndPluckSoundWhereAsked) {
  // A 3 kHz band crosses zero about 6000 times a second; a 220 Hz string rings at 440.
  AudioClip band = Synth::Band("band", 3000, 400, 0.5f, 0, 0.5f);
  // The window is half a second, so the count is doubled to get crossings per second.
  EXPECT_NEAR(ZeroCrossings(band, 0, 22050) * 2, 6000, 900);
  EXPECT_NEAR(Peak(band, 0, band->samples.size()), 0.5f, 0.01f) << "volume is the peak";
  AudioClip dull = Synth::Pluck("string", 220, 1, 0), bright = Synth::Pluck("string", 220, 1, 1);
  // 220 Hz is a period of 200.45 samples, and lags are whole numbers. A tolerance of 3 Hz accepts
  // lags 198 to 203.
  EXPECT_NEAR(44100.f / Period(dull, 4410, 8820), 220, 3) << "rings at its pitch";
  EXPECT_NEAR(44100.f / Period(bright, 4410, 8820), 220, 3);
  EXPECT_GT(ZeroCrossings(bright, 0, 4410), ZeroCrossings(dull, 0, 4410)) << "a bright one keeps its harmonics";
  EXPECT_LT(Peak(dull, 39690, 44100), Peak(dull, 0, 4410) * 0.1f) << "rings down over its length";
  EXPECT_EQ(Synth::Pluck("string", 220, 1, 1)->samples, bright->samples) << "same name, same clip";
}

TEST(Synth, AmbienceLoopsWithoutASeam) {
  AudioClip a = Synth::Ambience("wind", 4, 0.2f);
  // Stops the test here on a wrong length, before front() and back() are read below.
  ASSERT_EQ(a->samples.size(), 4u * 44100);
  EXPECT_NEAR(Peak(a, 0, a->samples.size()), 0.2f, 0.01f);
  // Across the loop point the step is no bigger than the steps inside the clip.
  int biggest = 0;
  for (size_t i = 1; i < a->samples.size(); ++i)
    biggest = std::max(biggest, std::abs(int(a->samples[i]) - int(a->samples[i - 1])));
  // When the clip repeats, the last sample is followed by the first, so this step is heard like
  // any other and a larger one would click.
  EXPECT_LE(std::abs(int(a->samples.front()) - int(a->samples.back())), biggest);
  // A long fade from silence could also meet the seam check, so the first second must reach a
  // quarter of the peak.
  EXPECT_GT(Peak(a, 0, 44100), 0.05f) << "it is heard from the start";
}

}  // namespace
