// Starting sound: with no device, or headless, the game starts and runs silent;
// with a device, one-shots reach the mixer at source x listener volume.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/audio/audio_module.h"
#include "engine/core/log.h"

using namespace eng;

namespace {

// Picks SDL's audio driver for one test, the way a user would with the variable.
class AudioDriver {
 public:
  explicit AudioDriver(const char* name) {
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) old_ = v, had_ = true;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~AudioDriver() {
    if (had_)
      setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::string old_;
  bool had_ = false;
};

struct Captured {
  std::vector<std::string> lines;
  LogSink old;
  Captured() {
    old = SetLogSink([this](const std::string& l) { lines.push_back(l); }, true);
  }
  ~Captured() { SetLogSink(old); }
};

AudioSource* Source(World& w) { return w.CreateObject("bow")->AddComponent<AudioSource>(); }

struct SilentCase {
  const char* what;
  const char* driver;
  bool enabled;
  const char* says;
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.what; }

class SilentStart : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentStart, StartsSaysSoOnceAndPlaysNothing) {
  const SilentCase& c = GetParam();
  AudioDriver d(c.driver);
  Captured log;
  World w;
  AudioOptions o;
  o.enabled = c.enabled;
  auto& audio = w.GetOrCreateModule<AudioModule>(o);
  EXPECT_FALSE(audio.Start()) << c.what;
  EXPECT_FALSE(audio.audible());
  ASSERT_EQ(log.lines.size(), 1u) << c.what;
  EXPECT_NE(log.lines[0].find(c.says), std::string::npos) << log.lines[0];
  AudioSource* s = Source(w);
  AudioClip clip = Synth::Tone("twang", 300, 0.1f);
  s->PlayOneShot(clip);
  s->PlayOneShot(clip, 0.5f);
  w.Frame(1.f / 60);
  EXPECT_EQ(s->playCount(), 2);
  EXPECT_EQ(s->lastClip(), clip);
  EXPECT_EQ(audio.mixedCount(), 0);
  EXPECT_EQ(log.lines.size(), 1u) << "silence is said once";
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentStart,
                         ::testing::Values(SilentCase{"no such audio driver", "no-such-driver", true,
                                                      "no audio device"},
                                           SilentCase{"headless", "dummy", false, "headless"}));

TEST(WithADevice, OneShotsPlayAtSourceTimesListenerVolumeAndZeroMutes) {
  AudioDriver d("dummy");
  World w;
  auto& audio = w.GetOrCreateModule<AudioModule>();
  ASSERT_TRUE(audio.Start()) << audio.status();
  AudioSource* s = Source(w);
  s->volume = 0.8f;
  AudioClip clip = Synth::Tone("long", 200, 3);
  AudioListener::SetVolume(0.5f);
  s->PlayOneShot(clip, 0.5f);
  EXPECT_EQ(audio.mixedCount(), 1);
  EXPECT_NEAR(audio.ChannelVolume(0), 0.8f * 0.5f * 0.5f, 1.f / 128);

  AudioListener::SetVolume(0);  // the sound switch: everything, including what sounds now
  EXPECT_EQ(AudioListener::volume(), 0.f);
  EXPECT_EQ(audio.ChannelVolume(0), 0.f);
  s->PlayOneShot(clip);
  EXPECT_EQ(audio.mixedCount(), 1) << "muted: nothing new is mixed";
  EXPECT_EQ(s->playCount(), 2);

  AudioListener::SetVolume(1);
  EXPECT_NEAR(audio.ChannelVolume(0), 0.8f * 0.5f, 1.f / 128);
  s->enabled = false;
  s->PlayOneShot(clip);
  EXPECT_EQ(audio.mixedCount(), 1) << "a disabled source is silent";
  AudioListener::SetVolume(7);
  EXPECT_EQ(AudioListener::volume(), 1.f);
}

// The ambience: a loop holds its channel while its source is active, follows the
// sound switch like everything else, and stops with its source.
TEST(WithADevice, ALoopSoundsWhileItsSourceLivesAndTheSwitchMutesIt) {
  AudioDriver d("dummy");
  World w;
  auto& audio = w.GetOrCreateModule<AudioModule>();
  ASSERT_TRUE(audio.Start()) << audio.status();
  AudioListener::SetVolume(1);
  GameObject* o = w.CreateObject("ambience");
  auto* s = o->AddComponent<AudioSource>();
  s->volume = 0.3f;
  s->loopClip = Synth::Ambience("wind", 2);
  EXPECT_EQ(audio.loopsPlaying(), 0) << "from the first frame";
  w.Frame(1.f / 60);
  EXPECT_TRUE(s->loopSounding());
  EXPECT_EQ(audio.loopsPlaying(), 1);
  // One-shots take other channels.
  AudioSource* bow = Source(w);
  bow->PlayOneShot(Synth::Tone("twang", 300, 0.5f));
  EXPECT_EQ(audio.mixedCount(), 1);
  EXPECT_EQ(audio.loopsPlaying(), 1);

  AudioListener::SetVolume(0);
  for (int ch = 0; ch < audio.channelCount(); ++ch) EXPECT_EQ(audio.ChannelVolume(ch), 0.f) << ch;
  AudioListener::SetVolume(1);
  o->SetActive(false);
  EXPECT_EQ(audio.loopsPlaying(), 0);
  o->SetActive(true);
  EXPECT_EQ(audio.loopsPlaying(), 1);
  // A clone holds a loop of its own; destroying it leaves the original's alone.
  GameObject* copy = w.Instantiate(o, {0, 0, 0}, 0);
  w.Frame(1.f / 60);
  EXPECT_EQ(audio.loopsPlaying(), 2);
  Destroy(copy);
  w.Frame(1.f / 60);
  EXPECT_EQ(audio.loopsPlaying(), 1);
  EXPECT_TRUE(s->loopSounding());
  Destroy(o);
  w.Frame(1.f / 60);
  EXPECT_EQ(audio.loopsPlaying(), 0) << "gone with its source";
}

}  // namespace
