/*
 * Applies one gain to all channels of a frame, which keeps the stereo balance, and carries that
 * gain over from call to call so that it runs on smoothly between blocks.
 */
#include "engine/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace eng {

Limiter::Limiter(int sampleRate, float releaseSeconds) {
  const float frames = std::max(1.f, static_cast<float>(std::max(sampleRate, 1)) * std::max(releaseSeconds, 0.001f));
  // After `releaseSeconds` the distance to full gain has shrunk to about 37 percent; at 44100 Hz
  // the default is 6615 frames.
  release_ = 1.f - std::exp(-1.f / frames);
}

void Limiter::Process(int16_t* samples, int frames, int channels) {
  if (!samples || frames <= 0 || channels <= 0) return;
  const float ceiling = kCeiling * 32767.f;
  for (int f = 0; f < frames; ++f) {
    int16_t* frame = samples + static_cast<size_t>(f) * static_cast<size_t>(channels);
    float peak = 0;
    for (int c = 0; c < channels; ++c) peak = std::max(peak, std::abs(static_cast<float>(frame[c])) * makeup_);
    gain_ += (1.f - gain_) * release_;
    // A sample of 24000 peaks at 48000 after makeup; the ceiling is about 29195, so the gain drops
    // to about 0.61.
    if (peak * gain_ > ceiling) gain_ = ceiling / peak;  // instant: this frame is already under
    const float g = gain_ * makeup_;
    for (int c = 0; c < channels; ++c) {
      const float v = std::clamp(static_cast<float>(frame[c]) * g, -ceiling, ceiling);
      frame[c] = static_cast<int16_t>(std::lround(v));
    }
  }
}

}  // namespace eng
