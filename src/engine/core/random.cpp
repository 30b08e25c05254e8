#include "engine/core/random.h"

#include "engine/core/world.h"

namespace eng::Random {
namespace {
struct State {
  uint64_t s = 0x9E3779B97F4A7C15ull;
};
thread_local State tLoose;  // before any world exists on this thread (see PerWorld)
uint64_t& Current() { return PerWorld(tLoose).s; }
}  // namespace

void Seed(uint64_t seed) { Current() = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull; }

// splitmix64: small, fast and the same on every platform.
uint64_t NextU64() {
  uint64_t z = (Current() += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

float Range(float a, float b) {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 are reachable.
  double u = static_cast<double>(NextU64() >> 40) / static_cast<double>((1u << 24) - 1);
  return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

int RangeInt(int a, int b) {
  if (b <= a) return a;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  return static_cast<int>(a + static_cast<int64_t>(NextU64() % span));
}

}  // namespace eng::Random
