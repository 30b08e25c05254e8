// The headless program against the Box2D limit: the duel as `--headless --autoplay`
// plays it (nothing added; input, UI, silent audio, the built-in archer), each frame
// timed whole, and in the same run a plain Box2D copy of the same world stepped as
// many times as that frame stepped. Box2D's share of the frame (raw / frame) is how
// close the run comes to the fastest it could go: 1 would be an engine and a game
// that cost nothing beside the step. Which side goes first alternates, and the copy
// is made afresh every half simulated second (and after a reload) so both keep
// doing the same work; its first frames after a copy are not counted. Times are
// the thread's processor time, so other programs on the machine do not count.
#include <benchmark/benchmark.h>

#include <time.h>

#include "duel_load.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "raw_box2d.h"

namespace bench {
namespace {

// This thread's processor time, not the wall clock: on a shared machine a frame
// the scheduler interrupts would otherwise count the other programs' time.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
constexpr float kFrame = 1.f / 60;
constexpr int kFrames = 3000;  // fifty simulated seconds per repetition
constexpr int kResync = 30;    // frames between fresh copies
constexpr int kSettle = 5;     // frames after a copy that are run but not counted

void HeadlessRun(benchmark::State& state) {
  DuelOptions o;
  o.load = Load::None;
  o.frameModules = true;
  o.autoplay = true;
  Duel duel(o);
  eng::World& w = duel.world();
  std::unique_ptr<b2World> raw;
  double frameTime = 0, rawTime = 0;
  uint64_t frameSteps = 0, rawSteps = 0;  // steps in the counted frames, on each side
  uint64_t owed = 0;                      // steps of the last frame the copy has yet to make
  int sinceCopy = 0, loads = -1;
  bool engineFirst = true;
  for (auto _ : state) {
    auto* pw = w.GetModule<eng::PhysicsWorld>();
    if (!pw) {
      state.SkipWithError("the duel made no physics world");
      return;
    }
    if (!raw || ++sinceCopy >= kResync || w.sceneLoads() != loads) {
      raw = CopyWorld(pw->box2d(), eng::Physics2D::LayersCollide);
      sinceCopy = 0;
      owed = 0;
      loads = w.sceneLoads();
    }
    const bool count = sinceCopy >= kSettle;
    const float dt = w.time().fixedDeltaTime;
    // The copy runs one frame behind: it makes the last frame's steps, before or
    // after this frame by turns.
    auto stepCopy = [&] {
      const double t0 = ThreadSeconds();
      for (uint64_t i = 0; i < owed; ++i) StepRaw(*raw, dt);
      if (count) rawTime += ThreadSeconds() - t0, rawSteps += owed;
      owed = 0;
    };
    if (!engineFirst) stepCopy();
    const uint64_t before = w.time().physicsSteps;
    const double t0 = ThreadSeconds();
    w.Frame(kFrame);
    const double t1 = ThreadSeconds();
    state.SetIterationTime(t1 - t0);
    const uint64_t made = w.time().physicsSteps - before;
    if (count) frameTime += t1 - t0, frameSteps += made;
    if (engineFirst) stepCopy();
    owed += made;
    engineFirst = !engineFirst;
  }
  const double perFrameStep = frameSteps ? frameTime / static_cast<double>(frameSteps) : 0;
  const double perRawStep = rawSteps ? rawTime / static_cast<double>(rawSteps) : 0;
  const double step = w.time().fixedDeltaTime;  // simulated seconds
  state.counters["frame_us_per_step"] = perFrameStep * 1e6;
  state.counters["raw_us_per_step"] = perRawStep * 1e6;
  state.counters["of_limit"] = perFrameStep > 0 ? perRawStep / perFrameStep : 0;
  state.counters["run_speed"] = perFrameStep > 0 ? step / perFrameStep : 0;
  state.counters["limit_speed"] = perRawStep > 0 ? step / perRawStep : 0;
  state.counters["scene_loads"] = w.sceneLoads();
}

BENCHMARK(HeadlessRun)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
