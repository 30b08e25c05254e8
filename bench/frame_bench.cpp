// Whole frames of the duel: without rendering (input, physics, behaviours, delayed
// calls, destruction; the built-in archer plays), a scene load of "MainScreen",
// and a frame drawn by the headless renderer.
#include <benchmark/benchmark.h>

#include <chrono>

#include "duel_load.h"
#include "engine/core/world.h"
#include "engine/render/render_module.h"
#include "game/match/names.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.f / 60;
constexpr int kFrames = 300;  // five simulated seconds per repetition

void DuelFrame(benchmark::State& state, Load load) {
  DuelOptions o;
  o.load = load;
  o.frameModules = true;
  o.autoplay = true;
  Duel duel(o);
  eng::World& w = duel.world();
  const uint64_t steps0 = w.time().physicsSteps;
  const int loads0 = w.sceneLoads();
  for (auto _ : state) w.Frame(kFrame);
  state.counters["scene_loads"] = w.sceneLoads() - loads0;
  if (w.sceneLoads() != loads0)
    state.SkipWithError("the duel reloaded during the timed frames: its load was swept away");
  state.counters["objects"] = static_cast<double>(w.ObjectCount());
  state.counters["arrows"] = duel.arrows();
  state.counters["dead_ragdolls"] = duel.deadRagdolls();
  state.counters["steps_per_frame"] =
      static_cast<double>(w.time().physicsSteps - steps0) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(DuelFrame, normal, Load::Normal)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DuelFrame, stress, Load::Stress)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Loading "MainScreen" again over a loaded one, as a restart does: the old scene
// goes, the builder runs, OnCreate runs for the new objects.
void SceneLoad(benchmark::State& state) {
  DuelOptions o;
  o.frameModules = true;
  o.warmupFrames = 0;
  Duel duel(o);
  eng::World& w = duel.world();
  for (auto _ : state) w.LoadSceneNow(game::Scenes::kMainScreen);
  state.counters["objects"] = static_cast<double>(w.ObjectCount());
}

BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);

// One frame as the headless program draws it: the frame, then the whole picture
// (world, UI, GUI) through the offscreen hardware renderer, waiting for the GPU so
// the drawing itself is counted. draw_us is the drawing alone.
void RenderedFrame(benchmark::State& state) {
  DuelOptions o;
  o.renderer = true;
  o.autoplay = true;
  Duel duel(o);
  eng::World& w = duel.world();
  auto* render = w.GetModule<eng::RenderModule>();
  if (!render || !render->ready()) {
    state.SkipWithError("no headless renderer here (offscreen video driver missing?)");
    return;
  }
  double draw = 0;
  for (auto _ : state) {
    w.Frame(kFrame);
    auto t0 = Clock::now();
    render->RenderNow();
    render->WaitForGpu();
    draw += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["draw_us"] = draw / static_cast<double>(state.iterations()) * 1e6;
  state.counters["sprites"] = render->lastFrameStats().sprites;
  state.SetLabel(render->backend());
}

BENCHMARK(RenderedFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
