// The duel's synthesised sounds as a phone speaker would play them: most of each
// clip's energy between 1 and 4 kHz, where a small speaker is loud, and no
// sample at full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_module.h"
#include "engine/core/world.h"
#include "scenes/sounds.h"

namespace {

using Cx = std::complex<double>;

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<Cx>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const Cx w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      Cx wk = 1;
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        const Cx u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

struct Spectrum {
  double above1k = 0, in1to4k = 0;  // shares of the clip's energy
};

Spectrum Measure(const eng::AudioClip& c) {
  size_t n = 1;
  while (n < c->samples.size()) n <<= 1;
  std::vector<Cx> a(n);
  for (size_t i = 0; i < c->samples.size(); ++i) a[i] = c->samples[i] / 32768.0;
  Fft(a);
  double total = 0, above = 0, band = 0;
  for (size_t k = 1; k < n / 2; ++k) {  // no DC: a speaker plays none of it
    const double e = std::norm(a[k]), hz = static_cast<double>(k) * c->sampleRate / static_cast<double>(n);
    total += e;
    if (hz >= 1000) above += e;
    if (hz >= 1000 && hz <= 4000) band += e;
  }
  return {total > 0 ? above / total : 0, total > 0 ? band / total : 0};
}

float Peak(const eng::AudioClip& c) {
  int p = 0;
  for (int16_t s : c->samples) p = std::max(p, std::abs(int(s)));
  return p / 32767.f;
}

struct Named {
  std::string kind;
  eng::AudioClip clip;
};

std::vector<Named> EveryClip(const scenes::SoundSet& s) {
  std::vector<Named> out;
  auto add = [&](const char* kind, const std::vector<eng::AudioClip>& list) {
    for (const eng::AudioClip& c : list) out.push_back({kind, c});
  };
  add("knock", s.knock);
  add("twang", s.release);
  add("kindle", s.kindle);
  add("thwack", s.bodyHit);
  add("armor", s.armorHit);
  add("tear", s.tear);
  add("death", s.botDeath);
  out.push_back({"click", s.click});
  out.push_back({"game over", s.gameOver});
  return out;
}

TEST(DuelSounds, EveryClipSoundsMostlyAboveOneKilohertzAndNeverReachesFullScale) {
  for (const Named& n : EveryClip(scenes::SynthesisedSounds())) {
    ASSERT_TRUE(n.clip) << n.kind;
    ASSERT_FALSE(n.clip->samples.empty()) << n.kind;
    const Spectrum s = Measure(n.clip);
    const float peak = Peak(n.clip);
    std::printf("%-10s %-14s energy above 1 kHz %3.0f %%, in 1-4 kHz %3.0f %%, peak %.3f (%.1f dBFS), %.2f s\n",
                n.kind.c_str(), n.clip->name.c_str(), 100 * s.above1k, 100 * s.in1to4k, peak, 20 * std::log10(peak),
                n.clip->samples.size() / 44100.0);
    EXPECT_GE(s.above1k, 0.6) << n.clip->name;
    EXPECT_GE(s.in1to4k, 0.4) << n.clip->name << ": the speaker's loud band";
    EXPECT_LE(peak, eng::Synth::kPeakCeiling + 1e-4f) << n.clip->name;
    EXPECT_GT(peak, 0.2f) << n.clip->name << ": loud enough to hear";
  }
}

// The loop under the duel: quiet, seamless (tested with the generator) and long
// enough not to be heard repeating.
TEST(DuelSounds, TheAmbienceIsAQuietLongLoop) {
  const eng::AudioClip& a = scenes::SynthesisedSounds().ambience;
  ASSERT_TRUE(a);
  const Spectrum s = Measure(a);
  std::printf("ambience: energy above 1 kHz %.0f %%, peak %.3f, %.1f s\n", 100 * s.above1k, Peak(a),
              a->samples.size() / 44100.0);
  EXPECT_GE(a->samples.size(), 6u * 44100);
  EXPECT_LE(Peak(a), 0.35f) << "under the game, not over it";
  EXPECT_GE(s.above1k, 0.25) << "a phone must carry some of it";
}

// A silent world (headless: the audio module has no device) synthesises nothing,
// yet holds the same lists of the same names, so the random draw that picks a clip
// and the clip picked are the same as with sound.
TEST(DuelSounds, ASilentWorldGetsTheSameListsWithoutSynthesising) {
  eng::World world;
  eng::AudioOptions off;
  off.enabled = false;
  ASSERT_FALSE(world.GetOrCreateModule<eng::AudioModule>(off).Start());
  ASSERT_FALSE(eng::AudioHeard());
  std::vector<Named> silent = EveryClip(scenes::Sounds()), heard = EveryClip(scenes::SynthesisedSounds());
  silent.push_back({"ambience", scenes::Sounds().ambience});
  heard.push_back({"ambience", scenes::SynthesisedSounds().ambience});
  ASSERT_EQ(silent.size(), heard.size());
  for (size_t i = 0; i < silent.size(); ++i) {
    ASSERT_TRUE(silent[i].clip) << heard[i].kind;
    EXPECT_EQ(silent[i].kind, heard[i].kind);
    EXPECT_EQ(silent[i].clip->name, heard[i].clip->name);
    EXPECT_TRUE(silent[i].clip->samples.empty()) << silent[i].clip->name << " was synthesised in a silent world";
    EXPECT_FALSE(heard[i].clip->samples.empty()) << heard[i].clip->name;
  }
}

}  // namespace
