#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/audio.h"

namespace eng::Synth {
namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.2831853f;
constexpr float kAttack = 0.004f;  // seconds of fade-in: no click at the start

int SampleCount(float seconds) { return static_cast<int>(std::lround(std::clamp(seconds, 0.f, 10.f) * kRate)); }

// Fade in over the attack, fade out over the last 10 ms.
float Edges(int i, int n) {
  float t = static_cast<float>(i) / kRate, left = static_cast<float>(n - i) / kRate;
  return std::min({1.f, t / kAttack, left / 0.01f});
}

std::shared_ptr<AudioClipData> NewClip(const std::string& name, size_t n) {
  auto c = std::make_shared<AudioClipData>();
  c->name = name;
  c->sampleRate = kRate;
  c->samples.resize(n);
  return c;
}

// Every generator works in floats and ends here: anything that would pass the
// ceiling is scaled down as a whole (never clipped), and `peak` > 0 asks for
// exactly that peak.
AudioClip Finish(const std::string& name, const std::vector<float>& v, float peak = 0) {
  float top = 0;
  for (float x : v) top = std::max(top, std::abs(x));
  float gain = 1;
  if (peak > 0 && top > 0)
    gain = std::min(peak, kPeakCeiling) / top;
  else if (top > kPeakCeiling)
    gain = kPeakCeiling / top;
  auto c = NewClip(name, v.size());
  for (size_t i = 0; i < v.size(); ++i) c->samples[i] = static_cast<int16_t>(std::lround(v[i] * gain * 32767.f));
  return c;
}

// xorshift seeded by the name: a clip sounds the same in every run.
class NameNoise {
 public:
  explicit NameNoise(const std::string& name) {
    for (char ch : name) state_ = (state_ ^ static_cast<uint8_t>(ch)) * 16777619u;
    if (state_ == 0) state_ = 1;
  }
  float Next() {  // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.f - 1.f;
  }

 private:
  uint32_t state_ = 2166136261u;
};

// Two-pole band-pass (0 dB at the centre), the usual biquad form.
class BandPass {
 public:
  BandPass(float centreHz, float widthHz) {
    const float f = std::clamp(centreHz, 20.f, kRate * 0.45f);
    const float q = f / std::max(widthHz, 1.f);
    const float w = kTwoPi * f / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  float Step(float x) {
    float y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float b0_, b2_, a1_, a2_;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace

AudioClip Tone(const std::string& name, float freqHz, float seconds, float decay, float volume) {
  const int n = SampleCount(seconds);
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    v[i] = volume * Edges(i, n) * std::exp(-decay * t) * std::sin(kTwoPi * freqHz * t);
  }
  return Finish(name, v);
}

// Exponential glide, the way a pitch bend sounds even.
AudioClip Sweep(const std::string& name, float fromHz, float toHz, float seconds, float volume) {
  const int n = SampleCount(seconds);
  std::vector<float> v(static_cast<size_t>(n));
  fromHz = std::max(fromHz, 1.f);
  toHz = std::max(toHz, 1.f);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    float k = n > 1 ? static_cast<float>(i) / (n - 1) : 0.f;
    float f = fromHz * std::pow(toHz / fromHz, k);
    phase += static_cast<double>(f) / kRate;
    v[i] = volume * Edges(i, n) * std::sin(kTwoPi * static_cast<float>(phase - std::floor(phase)));
  }
  return Finish(name, v);
}

// White noise through a one-pole low-pass.
AudioClip Noise(const std::string& name, float seconds, float lowpass, float decay, float volume) {
  const int n = SampleCount(seconds);
  std::vector<float> v(static_cast<size_t>(n));
  NameNoise noise(name);
  float a = Clamp(lowpass, 0.001f, 1.f), y = 0;
  // Low-passing loses loudness; give some back so the volume reads alike.
  const float gain = 1.f / std::sqrt(a);
  for (int i = 0; i < n; ++i) {
    y += a * (noise.Next() - y);
    float t = static_cast<float>(i) / kRate;
    v[i] = volume * Edges(i, n) * std::exp(-decay * t) * y * gain;
  }
  return Finish(name, v);
}

AudioClip Band(const std::string& name, float centreHz, float widthHz, float seconds, float decay, float volume) {
  const int n = SampleCount(seconds);
  std::vector<float> v(static_cast<size_t>(n));
  NameNoise noise(name);
  BandPass band(centreHz, widthHz);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kRate;
    v[i] = Edges(i, n) * std::exp(-decay * t) * band.Step(noise.Next());
  }
  return Finish(name, v, volume);
}

// Karplus-Strong: a burst of noise runs round a delay line one period long; the
// two-tap filter in the loop dulls it turn by turn, the way a string rings down.
AudioClip Pluck(const std::string& name, float freqHz, float seconds, float brightness, float volume) {
  const int n = SampleCount(seconds);
  std::vector<float> v(static_cast<size_t>(n));
  const float f = std::clamp(freqHz, 40.f, kRate / 4.f);
  const int period = std::max(2, static_cast<int>(std::lround(kRate / f)));
  // Each turn keeps this much, so the ring is down 60 dB at the clip's end.
  const float keep = std::pow(0.001f, 1.f / std::max(1.f, f * std::max(seconds, 0.01f)));
  const float p = 0.5f + 0.49f * Clamp01(brightness);  // 0.5: plain average, the dullest
  std::vector<float> line(static_cast<size_t>(period));
  NameNoise noise(name);
  for (float& x : line) x = noise.Next();
  for (int i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(i % period), next = static_cast<size_t>((i + 1) % period);
    const float out = line[at];
    line[at] = keep * (p * out + (1 - p) * line[next]);
    v[i] = Edges(i, n) * out;
  }
  return Finish(name, v, volume);
}

AudioClip Mix(const std::string& name, const std::vector<AudioClip>& parts) {
  size_t n = 0;
  for (const AudioClip& p : parts)
    if (p) n = std::max(n, p->samples.size());
  std::vector<float> sum(n, 0.f);
  for (const AudioClip& p : parts)
    if (p)
      for (size_t i = 0; i < p->samples.size(); ++i) sum[i] += p->samples[i] / 32767.f;
  return Finish(name, sum);
}

AudioClip Ambience(const std::string& name, float seconds, float volume) {
  seconds = std::clamp(seconds, 2.f, 10.f);
  const float fade = 0.5f;  // seconds laid over the start, so the loop has no seam
  const int n = SampleCount(seconds), f = SampleCount(fade), total = n + f;
  std::vector<float> v(static_cast<size_t>(total));
  NameNoise noise(name);
  BandPass breeze(500, 600);           // wind in the grass
  BandPass hiss(2800, 1600);           // and in the leaves: what a phone speaker carries
  const float gustHz = 2.f / seconds;  // whole gusts in the loop, so they line up too
  const float chirpsPerSecond = 0.8f;  // a far-off bird now and then
  for (int i = 0; i < total; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float gust = 0.6f + 0.4f * std::sin(kTwoPi * gustHz * t);
    const float w = noise.Next();
    float x = 0.5f * gust * breeze.Step(w) + 0.35f * (1.3f - gust) * hiss.Step(w);
    // Bird calls: short rising whistles at set places in the loop.
    const float beat = t * chirpsPerSecond;
    const float within = (beat - std::floor(beat)) / chirpsPerSecond;  // seconds into this call slot
    const int slot = static_cast<int>(std::floor(beat));
    if (slot % 3 != 1 && within < 0.12f) {
      const float pitch = 2600.f + 900.f * within / 0.12f + 150.f * static_cast<float>(slot % 4);
      x += 0.12f * std::sin(kTwoPi * within * pitch) * std::sin(3.14159265f * within / 0.12f);
    }
    v[static_cast<size_t>(i)] = x;
  }
  // Crossfade the tail over the head and drop the tail.
  for (int i = 0; i < f; ++i) {
    const float k = static_cast<float>(i) / f;
    v[static_cast<size_t>(i)] = v[static_cast<size_t>(i)] * k + v[static_cast<size_t>(n + i)] * (1 - k);
  }
  v.resize(static_cast<size_t>(n));
  return Finish(name, v, volume);
}

}  // namespace eng::Synth
