// Worlds that end in any order: the current world is always a live one.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/world.h"

using namespace eng;

namespace {

// The worlds are held by pointer so that they can end out of the order they were made in, which
// plain locals cannot do.
TEST(WorldOrder, EndingTheOlderWorldFirstLeavesTheNewerOneCurrent) {
  auto a = std::make_unique<World>();
  auto b = std::make_unique<World>();
  EXPECT_EQ(World::CurrentOrNull(), b.get());
  a.reset();  // the older one first
  EXPECT_EQ(World::CurrentOrNull(), b.get());
  b->CreateObject("still works");
  b->Frame(1.f / 60);
  b.reset();
  EXPECT_EQ(World::CurrentOrNull(), nullptr);
}

TEST(WorldOrder, AnyOrderOfThreeLeavesTheNewestLiveOneCurrent) {
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    std::unique_ptr<World> w[3] = {std::make_unique<World>(), std::make_unique<World>(), std::make_unique<World>()};
    bool alive[3] = {true, true, true};
    for (int k : order) {
      w[k].reset();
      alive[k] = false;
      World* newest = nullptr;
      // Index order is order of making, so the last live one found is the newest. For the order 2,
      // 0, 1 the expected world goes from w[1], after 2 ends, to w[1] again and then to null.
      for (int i = 0; i < 3; ++i)
        if (alive[i]) newest = w[i].get();
      EXPECT_EQ(World::CurrentOrNull(), newest) << order[0] << order[1] << order[2] << " after " << k;
    }
  }
}

TEST(WorldOrder, EndingAWorldInsideAnotherWorldsFrameKeepsThatOneCurrent) {
  World outer;
  auto inner = std::make_unique<World>();
  // The inner world is the newer one and so current until the frame starts. Once it has ended in
  // mid-frame, the end of the frame must not bring it back as current.
  outer.Post([&] { inner.reset(); });  // runs inside outer's frame, with outer current
  outer.Frame(1.f / 60);
  EXPECT_EQ(inner, nullptr);
  EXPECT_EQ(World::CurrentOrNull(), &outer);
}

TEST(WorldOrderDeath, CurrentWithNoWorldIsAClearErrorInEveryBuild) {
  // The lookup runs on a thread of its own, on which no world was made.
  EXPECT_DEATH_IF_SUPPORTED(
      {
        std::thread t([] { World::Current(); });
        t.join();
      },
      "no world exists");
}

}  // namespace
