// The shared float functions against the C library's own, in the same run. The
// program's sinf, cosf, ... are the shared ones (same_math.cpp defines them), so
// the C library's are taken from libm itself. Each iteration runs both over the
// same inputs (which goes first alternates), so a slow moment of the machine falls
// on both; the counter `shared_per_libm` is their time ratio.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/same_math.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using Unary = float (*)(float);
using Binary = float (*)(float, float);

void* Libm() {
  static void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class F>
F FromLibm(const char* name) {
  return Libm() ? reinterpret_cast<F>(dlsym(Libm(), name)) : nullptr;
}

// Angles and ratios of the kind a duel feeds them: rotations within a few turns,
// aim vectors, drag factors.
std::vector<float> Inputs(float lo, float hi) {
  std::vector<float> v(1024);
  for (size_t i = 0; i < v.size(); ++i) v[i] = lo + (hi - lo) * static_cast<float>(i * 7919 % 1024) / 1024.f;
  return v;
}

template <class Run>
void Paired(benchmark::State& state, Run shared, Run libm) {
  double a = 0, b = 0;
  bool sharedFirst = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool doShared = (k == 0) == sharedFirst;
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(doShared ? shared() : libm());
      const double s = std::chrono::duration<double>(Clock::now() - t0).count();
      (doShared ? a : b) += s;
    }
    sharedFirst = !sharedFirst;
  }
  state.counters["shared_per_libm"] = b > 0 ? a / b : 0;
}

void UnaryPair(benchmark::State& state, Unary shared, const char* name, float lo, float hi) {
  const Unary libm = FromLibm<Unary>(name);
  if (!libm) {
    state.SkipWithError("libm.so.6 not found");
    return;
  }
  const std::vector<float> in = Inputs(lo, hi);
  auto over = [&](Unary f) {
    return [&in, f] {
      float sum = 0;
      for (float x : in) sum += f(x);
      return sum;
    };
  };
  Paired(state, std::function<float()>(over(shared)), std::function<float()>(over(libm)));
}

void SinF(benchmark::State& s) {
  UnaryPair(
      s, [](float x) { return eng::Sin(x); }, "sinf", -12.6f, 12.6f);
}
void CosF(benchmark::State& s) {
  UnaryPair(
      s, [](float x) { return eng::Cos(x); }, "cosf", -12.6f, 12.6f);
}
void ExpF(benchmark::State& s) {
  UnaryPair(
      s, [](float x) { return eng::Exp(x); }, "expf", -8.f, 2.f);
}

void Atan2F(benchmark::State& state) {
  const Binary libm = FromLibm<Binary>("atan2f");
  if (!libm) {
    state.SkipWithError("libm.so.6 not found");
    return;
  }
  const std::vector<float> ys = Inputs(-30.f, 30.f), xs = Inputs(-25.f, 35.f);
  auto over = [&](Binary f) {
    return [&ys, &xs, f] {
      float sum = 0;
      for (size_t i = 0; i < ys.size(); ++i) sum += f(ys[i], xs[(i * 31) % xs.size()]);
      return sum;
    };
  };
  Paired(state, std::function<float()>(over([](float y, float x) { return eng::Atan2(y, x); })),
         std::function<float()>(over(libm)));
}

// The one Box2D calls most: a body's rotation from its angle, every step.
void SinCosF(benchmark::State& state) {
  using Pair = void (*)(float, float*, float*);
  const Pair libm = FromLibm<Pair>("sincosf");
  if (!libm) {
    state.SkipWithError("libm.so.6 not found");
    return;
  }
  const std::vector<float> in = Inputs(-12.6f, 12.6f);
  auto over = [&](Pair f) {
    return [&in, f] {
      float sum = 0;
      for (float x : in) {
        float s, c;
        f(x, &s, &c);
        sum += s + c;
      }
      return sum;
    };
  };
  Paired(state, std::function<float()>(over([](float x, float* s, float* c) { eng::SinCos(x, s, c); })),
         std::function<float()>(over(libm)));
}

BENCHMARK(SinF);
BENCHMARK(SinCosF);
BENCHMARK(CosF);
BENCHMARK(ExpF);
BENCHMARK(Atan2F);

}  // namespace
}  // namespace bench
