// The renderer alone: a clear-only frame and a frame of 200 sprites, headless
// (offscreen GL, or the software fallback) and in a window (the window cases run
// under xvfb-run -a). Each iteration draws and waits for the drawing to finish, so
// the time is the drawing's, not the submission's. Read each 200-sprite time as a
// ratio to the clear-only time of the same mode.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"

using namespace eng;

namespace {

enum Mode { kHeadless = 0, kSoftware = 1, kWindow = 2 };

// Scattered sprites of a few sizes and kinds, turned every which way, like a duel
// with ragdolls, arrows and scenery.
void BuildSprites(World& w, int count) {
  GameObject* cam = w.CreateObject("Main Camera");
  cam->AddComponent<Camera>()->orthographicSize = 5;
  if (count == 0) return;
  std::vector<Sprite> art;
  for (int i = 0; i < 12; ++i) art.push_back(Art::RoundedBox(32 + 8 * i, 32 + 4 * i, 6, {1, 1, 1, 1}, {0, 0, 0, 1}, 2));
  for (int i = 0; i < 4; ++i) art.push_back(Art::Circle(48 + 16 * i));
  Random::Seed(1);
  for (int i = 0; i < count; ++i) {
    GameObject* o = w.CreateObject("s" + std::to_string(i));
    o->SetLocalPosition({Random::Range(-8, 8), Random::Range(-4.5f, 4.5f), 0});
    o->SetLocalRotation(Random::Range(0, 360));
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = art[i % art.size()];
    float k = Random::Range(0.3f, 1.2f);
    s->size = {k, k * Random::Range(0.3f, 1.5f)};
    s->color = {Random::Range(0, 1), Random::Range(0, 1), Random::Range(0, 1), 1};
    s->sortingOrder = i % 7;
  }
}

void RenderFrame(benchmark::State& state) {
  const Mode mode = static_cast<Mode>(state.range(0));
  const int sprites = static_cast<int>(state.range(1));
  if (mode == kWindow && !std::getenv("DISPLAY")) {
    state.SkipWithError("no X display: run the window cases under xvfb-run -a");
    return;
  }
  World world;
  RenderOptions o;
  o.headless = mode != kWindow;
  o.forceSoftware = mode == kSoftware;
  o.vsync = false;
  auto& r = world.GetOrCreateModule<RenderModule>(o);
  std::string why;
  if (!r.Start(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  BuildSprites(world, sprites);
  r.RenderNow();  // paints the textures once, outside the timing
  r.WaitForGpu();
  for (auto _ : state) {
    r.RenderNow();
    r.WaitForGpu();
  }
  state.SetLabel(r.backend());
  state.counters["sprites"] = r.lastFrameStats().sprites;
}

BENCHMARK(RenderFrame)
    ->ArgNames({"mode", "sprites"})
    ->Args({kHeadless, 0})
    ->Args({kHeadless, 200})
    ->Args({kSoftware, 0})
    ->Args({kSoftware, 200})
    ->Args({kWindow, 0})
    ->Args({kWindow, 200})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
