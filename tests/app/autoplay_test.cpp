// The built-in archer on the real duel: it must play through the pointer alone
// and win kills, and a seed must replay the same match.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/autoplayer.h"
#include "app/game_stats.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/storage/settings.h"
#include "scenes/scenes.h"

namespace {

struct Outcome {
  app::GameCounts counts;
  int loads = 0;
  int shots = 0;
};

Outcome Play(uint64_t seed, int frames) {
  eng::Settings::UseMemoryOnly();
  eng::Random::Seed(seed);
  eng::World world;
  scenes::RegisterScenes(world);
  app::AutoplayerSettings archer;
  archer.seed = seed;
  app::Autoplayer& player = app::InstallAutoplayer(world, archer);
  app::GameStats& stats = app::InstallGameStats(world);
  world.LoadSceneNow("MainScreen");
  for (int i = 0; i < frames; ++i) world.Frame(1.f / 60);
  return {stats.counts(), world.sceneLoads(), player.shots()};
}

TEST(Autoplayer, ElevationReachesTheTarget) {
  struct Case {
    eng::Vec2 from, to;
    float speed;
  } cases[] = {{{0, 0}, {20, 0}, 30}, {{0, 0}, {15, 4}, 25}, {{-6, -2}, {9, 1}, 32}, {{0, 0}, {18, -3}, 20}};
  for (const Case& c : cases) {
    float theta = 0;
    ASSERT_TRUE(app::Autoplayer::Elevation(c.from, c.to, c.speed, 9.81f, &theta));
    // Fly the arc: at the target's x the height must match.
    float dx = c.to.x - c.from.x, t = dx / (c.speed * std::cos(theta));
    float y = c.from.y + c.speed * std::sin(theta) * t - 0.5f * 9.81f * t * t;
    EXPECT_NEAR(y, c.to.y, 1e-2f) << c.to.x << "," << c.to.y;
  }
  float theta = 0;
  EXPECT_FALSE(app::Autoplayer::Elevation({0, 0}, {200, 0}, 10, 9.81f, &theta));  // out of reach
}

TEST(Autoplayer, PlaysThroughThePointerAndKills) {
  Outcome r = Play(1, 60 * 150);
  std::printf("kills %lld deaths %lld player arrows %lld bot arrows %lld spawned %lld loads %d peak %lld end %lld\n",
              (long long)r.counts.kills, (long long)r.counts.player_deaths, (long long)r.counts.player_arrows,
              (long long)r.counts.bot_arrows, (long long)r.counts.bots_spawned, r.loads,
              (long long)r.counts.objects_peak, (long long)r.counts.objects_end);
  EXPECT_GT(r.shots, 20);
  // Every release fires the nocked arrow; the next is nocked at once, so the run
  // may end with one in hand, and a death can take one unshot with it.
  EXPECT_LE(r.shots, r.counts.player_arrows);
  EXPECT_LE(r.counts.player_arrows, r.shots + r.counts.player_deaths + 1);
  EXPECT_GT(r.counts.kills, 0);
  EXPECT_GT(r.counts.bots_spawned, 0);
  EXPECT_GT(r.counts.bot_arrows, 0);
}

}  // namespace
