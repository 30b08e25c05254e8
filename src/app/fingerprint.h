#pragma once
// The state fingerprint of a run: a 64-bit hash of every physics body's position,
// angle and velocities, taken every kEvery frames and once more at exit. Two runs
// with the same fingerprint moved every body through the same bits; one changed
// multiply-add, solver setting or random draw shows as a different value.
#include <cstdint>
#include <string>

namespace eng {
class World;
}

namespace app {

class Fingerprint {
 public:
  static constexpr uint64_t kEvery = 15;

  // Call after every frame with the frames run so far; samples on every kEvery-th.
  void AfterFrame(eng::World& world, uint64_t framesRun);
  // The last sample, at exit (skipped when that frame was just sampled).
  void AtExit(eng::World& world, uint64_t framesRun);
  uint64_t value() const { return hash_; }
  std::string Hex() const;  // 16 lowercase hex digits
  uint64_t samples() const { return samples_; }

 private:
  void Sample(eng::World& world, uint64_t framesRun);

  uint64_t hash_ = 0xcbf29ce484222325ull;  // FNV-1a offset basis
  uint64_t samples_ = 0;
  uint64_t lastSampled_ = UINT64_MAX;
};

}  // namespace app
