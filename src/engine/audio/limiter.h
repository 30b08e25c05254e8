#pragma once
// The last stage of the mix. Clips go into the mixer at half level, so a few
// loud ones at once add up without the mixer clamping them; here the sum gets
// its level back, and wherever that would pass the ceiling the gain comes down
// at once (no sample is ever past it) and eases back up over `releaseSeconds`.
// Runs on the audio thread; it keeps nothing but its own gain.
#include <cstdint>

namespace eng {

class Limiter {
 public:
  static constexpr float kMixHeadroom = 0.5f;  // what the clips are scaled by before mixing
  static constexpr float kCeiling = 0.891f;    // -1 dBFS

  explicit Limiter(int sampleRate = 44100, float releaseSeconds = 0.15f);
  // Interleaved 16-bit frames, in place.
  void Process(int16_t* samples, int frames, int channels);
  float gain() const { return gain_; }  // below 1 while it holds the level down

 private:
  float makeup_ = 1.f / kMixHeadroom;
  float release_;  // per frame, toward 1
  float gain_ = 1;
};

}  // namespace eng
