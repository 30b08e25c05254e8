#pragma once
#include <cstdint>

namespace eng {

// One seedable generator per world (see PerWorld in world.h), so a seed replays a
// run exactly, whatever other worlds do at the same time.
namespace Random {
void Seed(uint64_t seed);
uint64_t NextU64();
// Uniform float in [a, b], both ends included.
float Range(float a, float b);
// Uniform integer in [a, b): the upper end excluded; returns a when b <= a.
int RangeInt(int a, int b);
}  // namespace Random

}  // namespace eng
