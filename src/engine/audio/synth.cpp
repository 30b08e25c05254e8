#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/audio.h"

namespace eng::Synth {
namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.2831853f;
constexpr float kAttack = 0.004f;  // seconds of fade-in: no click at the start

int SampleCount(float seconds) {
  return static_cast<int>(std::lround(std::clamp(seconds, 0.f, 10.f) * kRate));
}

int16_t ToSample(float v) { return static_cast<int16_t>(std::lround(Clamp(v, -1.f, 1.f) * 32767.f)); }

// Fade in over the attack, fade out over the last 10 ms.
float Edges(int i, int n) {
  float t = static_cast<float>(i) / kRate, left = static_cast<float>(n - i) / kRate;
  return std::min({1.f, t / kAttack, left / 0.01f});
}

std::shared_ptr<AudioClipData> NewClip(const std::string& name, int n) {
  auto c = std::make_shared<AudioClipData>();
  c->name = name;
  c->sampleRate = kRate;
  c->samples.resize(static_cast<size_t>(n));
  return c;
}

}  // namespace

AudioClip Tone(const std::string& name, float freqHz, float seconds, float decay, float volume) {
  int n = SampleCount(seconds);
  auto c = NewClip(name, n);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    c->samples[i] = ToSample(volume * Edges(i, n) * std::exp(-decay * t) * std::sin(kTwoPi * freqHz * t));
  }
  return c;
}

// Exponential glide, the way a pitch bend sounds even.
AudioClip Sweep(const std::string& name, float fromHz, float toHz, float seconds, float volume) {
  int n = SampleCount(seconds);
  auto c = NewClip(name, n);
  fromHz = std::max(fromHz, 1.f);
  toHz = std::max(toHz, 1.f);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    float k = n > 1 ? static_cast<float>(i) / (n - 1) : 0.f;
    float f = fromHz * std::pow(toHz / fromHz, k);
    phase += static_cast<double>(f) / kRate;
    c->samples[i] = ToSample(volume * Edges(i, n) * std::sin(kTwoPi * static_cast<float>(phase - std::floor(phase))));
  }
  return c;
}

// White noise through a one-pole low-pass; the generator is seeded by the name,
// so a clip sounds the same in every run.
AudioClip Noise(const std::string& name, float seconds, float lowpass, float decay, float volume) {
  int n = SampleCount(seconds);
  auto c = NewClip(name, n);
  uint32_t state = 2166136261u;
  for (char ch : name) state = (state ^ static_cast<uint8_t>(ch)) * 16777619u;
  if (state == 0) state = 1;
  float a = Clamp(lowpass, 0.001f, 1.f), y = 0;
  for (int i = 0; i < n; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    float white = static_cast<float>(state) / 2147483648.f - 1.f;
    y += a * (white - y);
    float t = static_cast<float>(i) / kRate;
    // Low-passing loses loudness; give some back so the volume reads alike.
    float gain = 1.f / std::sqrt(a);
    c->samples[i] = ToSample(volume * Edges(i, n) * std::exp(-decay * t) * y * gain);
  }
  return c;
}

AudioClip Mix(const std::string& name, const std::vector<AudioClip>& parts) {
  size_t n = 0;
  for (const AudioClip& p : parts)
    if (p) n = std::max(n, p->samples.size());
  auto c = NewClip(name, static_cast<int>(n));
  std::vector<int32_t> sum(n, 0);
  for (const AudioClip& p : parts)
    if (p)
      for (size_t i = 0; i < p->samples.size(); ++i) sum[i] += p->samples[i];
  for (size_t i = 0; i < n; ++i) c->samples[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
  return c;
}

}  // namespace eng::Synth
