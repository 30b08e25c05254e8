// The physics step of the duel through the engine and, in the same run, the same
// bodies, shapes and joints stepped in plain Box2D. Each iteration steps both
// worlds once (which goes first alternates), so a slow moment of the machine
// falls on both; the engine's time is the reported time, the counters carry both
// and their ratio. The engine's world also runs the game's contact callbacks
// (arrows stick, the raw copy's bounce), so the copy is made afresh from the
// engine's world every half simulated second to keep both doing the same work.
#include <benchmark/benchmark.h>

#include <chrono>

#include "duel_load.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "raw_box2d.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 250;  // five simulated seconds per repetition
constexpr int kResync = 25;  // timed steps between fresh copies
constexpr int kSettle = 10;  // untimed steps of both after a copy

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void PhysicsStep(benchmark::State& state, Load load) {
  DuelOptions o;
  o.load = load;
  Duel duel(o);
  auto* pw = duel.world().GetModule<eng::PhysicsWorld>();
  if (!pw) {
    state.SkipWithError("the duel made no physics world");
    return;
  }
  std::unique_ptr<b2World> raw;
  const float dt = duel.world().time().fixedDeltaTime;
  const int bodies = pw->box2d().GetBodyCount(), joints = pw->box2d().GetJointCount();
  double engine = 0, plain = 0;
  int64_t contactsEngine = 0, contactsRaw = 0;
  bool engineFirst = true;
  int64_t step = 0;
  for (auto _ : state) {
    if (step++ % kResync == 0) {
      // Untimed: a fresh copy's first step makes every contact anew, and it
      // starts with no impulses to warm-start from; let both settle first.
      raw.reset();
      raw = CopyWorld(pw->box2d(), eng::Physics2D::LayersCollide);
      for (int i = 0; i < kSettle; ++i) {
        pw->PhysicsStep(dt);
        StepRaw(*raw, dt);
      }
    }
    Clock::time_point t0, t1, t2;
    if (engineFirst) {
      t0 = Clock::now();
      pw->PhysicsStep(dt);
      t1 = Clock::now();
      StepRaw(*raw, dt);
      t2 = Clock::now();
      engine += Seconds(t0, t1);
      plain += Seconds(t1, t2);
      state.SetIterationTime(Seconds(t0, t1));
    } else {
      t0 = Clock::now();
      StepRaw(*raw, dt);
      t1 = Clock::now();
      pw->PhysicsStep(dt);
      t2 = Clock::now();
      plain += Seconds(t0, t1);
      engine += Seconds(t1, t2);
      state.SetIterationTime(Seconds(t1, t2));
    }
    engineFirst = !engineFirst;
    contactsEngine += pw->box2d().GetContactCount();
    contactsRaw += raw->GetContactCount();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engine / n * 1e6;
  state.counters["raw_us"] = plain / n * 1e6;
  state.counters["ratio"] = plain > 0 ? engine / plain : 0;
  state.counters["bodies"] = bodies;
  state.counters["joints"] = joints;
  state.counters["contacts_engine"] = contactsEngine / n;
  state.counters["contacts_raw"] = contactsRaw / n;
}

BENCHMARK_CAPTURE(PhysicsStep, normal, Load::Normal)
    ->UseManualTime()
    ->Iterations(kSteps)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PhysicsStep, stress, Load::Stress)
    ->UseManualTime()
    ->Iterations(kSteps)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
