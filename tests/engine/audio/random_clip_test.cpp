// The random one-shot clip player shared by every behaviour with a clip list.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace eng;

namespace {

std::vector<AudioClip> Clips(int n) {
  std::vector<AudioClip> out;
  for (int i = 0; i < n; ++i) out.push_back(Synth::Tone("clip " + std::to_string(i), 1000 + 100.f * i, 0.01f));
  return out;
}

TEST(PlayRandomClip, PicksEveryClipOfTheListAndPlaysItOnce) {
  World w;
  auto* src = w.CreateObject("bow")->AddComponent<AudioSource>();
  const auto clips = Clips(3);
  Random::Seed(3);
  std::set<const AudioClipData*> heard;
  for (int i = 0; i < 60; ++i) {
    PlayRandomClip(src, clips);
    EXPECT_EQ(src->playCount(), i + 1);
    heard.insert(src->lastClip().get());
  }
  EXPECT_EQ(heard.size(), 3u) << "uniform over the whole list, last clip included";
  PlayRandomClip(src, {});
  EXPECT_EQ(src->playCount(), 60) << "an empty list plays nothing";
}

// A missing source still takes its random number, so the numbers drawn after it
// are the same as in a run where the source was there.
TEST(PlayRandomClip, DrawsTheIndexEvenWithNoSourceAndNoneForAnEmptyList) {
  World w;
  auto* src = w.CreateObject("bow")->AddComponent<AudioSource>();
  const auto clips = Clips(4);
  Random::Seed(11);
  PlayRandomClip(src, clips);
  const uint64_t withSource = Random::NextU64();
  Random::Seed(11);
  PlayRandomClip(nullptr, clips);
  EXPECT_EQ(Random::NextU64(), withSource);
  Random::Seed(11);
  const uint64_t untouched = Random::NextU64();
  Random::Seed(11);
  PlayRandomClip(src, {});
  EXPECT_EQ(Random::NextU64(), untouched) << "an empty list draws nothing";
  EXPECT_NE(untouched, withSource);
}

}  // namespace
