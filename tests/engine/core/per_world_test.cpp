// Engine state belongs to a world: two worlds keep their own random sequence,
// screen size and app id; what a thread sets before any world exists is where
// the next world starts; and the world running a frame is the current one.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"

using namespace eng;

namespace {

// Notes the current world and draws a number each frame, from a seed of its own.
class Probe : public Behaviour<Probe> {
 public:
  World* seen = nullptr;
  std::vector<uint64_t> drawn;
  void OnFrame() override {
    seen = World::CurrentOrNull();
    if (drawn.empty()) Random::Seed(7);
    drawn.push_back(Random::NextU64());
  }
};

TEST(PerWorld, TwoWorldsKeepTheirOwnStateAndANewWorldStartsFromTheThreadsSettings) {
  std::thread([] {  // a fresh thread: nothing set on it before
    Random::Seed(42);
    App::SetIdentifier("org.example.before");
    uint64_t first = 0;
    {
      World a;
      first = Random::NextU64();
      EXPECT_EQ(App::Identifier(), "org.example.before");
      Screen::Set(640, 360);
      App::SetIdentifier("org.example.a");
    }
    World b;  // starts again from the thread's seed, not from a's sequence
    EXPECT_EQ(Random::NextU64(), first);
    EXPECT_EQ(Screen::width(), 1280) << "a's screen size stayed with a";
    EXPECT_EQ(App::Identifier(), "org.example.before");
  })
      .join();
}

TEST(PerWorld, TheWorldRunningAFrameIsCurrentAndItsGeneratorIsItsOwn) {
  World a;
  Probe* pa = a.CreateObject("p")->AddComponent<Probe>();
  World b;  // newest: current between frames
  Probe* pb = b.CreateObject("p")->AddComponent<Probe>();
  for (int i = 0; i < 4; ++i) {  // interleaved: a shared generator would split one sequence between them
    a.Frame(1.f / 60);
    b.Frame(1.f / 60);
  }
  EXPECT_EQ(pa->seen, &a);
  EXPECT_EQ(pb->seen, &b);
  EXPECT_EQ(World::CurrentOrNull(), &b);
  ASSERT_EQ(pa->drawn.size(), 4u);
  EXPECT_EQ(pa->drawn, pb->drawn);
}

}  // namespace
