// The duel heard through a (dummy) sound device: the ambience loops from the
// start, a button tap clicks, and the sound switch silences everything,
// what already sounds included.
#include <cstdlib>

#include "engine/audio/audio_module.h"
#include "engine/ui/ui.h"
#include "game/match/names.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

struct DuelSound : DuelFixture {
  eng::AudioModule* audio = nullptr;
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DuelFixture::SetUp();
    audio = &world.GetOrCreateModule<eng::AudioModule>();
    ASSERT_TRUE(audio->Start()) << audio->status();
  }
  void TearDown() override {
    eng::AudioListener::SetVolume(1);
    unsetenv("SDL_AUDIODRIVER");
  }
  void Tap(const char* name) {
    const eng::Vec2 at = world.Find(name)->GetComponent<eng::UIRect>()->ScreenCenter();
    input().Down(at);
    Run(kFrame);
    input().Up();
    Run(kFrame);
  }
  bool AllSilent() const {
    for (int ch = 0; ch < audio->channelCount(); ++ch)
      if (audio->ChannelVolume(ch) > 0) return false;
    return true;
  }
};

TEST_F(DuelSound, AmbienceLoopsButtonsClickAndTheSwitchSilencesAll) {
  eng::Settings::SetInt(game::Keys::kSoundOnOff, 0);  // sound on
  Load();
  Run(2.5f);  // the menu panel has risen into place
  EXPECT_EQ(audio->loopsPlaying(), 1) << "the ambience";
  EXPECT_FALSE(AllSilent());
  const int before = audio->mixedCount();
  Tap("helpButton");
  EXPECT_EQ(audio->mixedCount(), before + 1) << "a click";

  Tap("soundButton");  // off
  EXPECT_EQ(eng::Settings::GetInt(game::Keys::kSoundOnOff), 1);
  EXPECT_TRUE(AllSilent()) << "the loop and anything still ringing";
  const int muted = audio->mixedCount();
  Tap("helpButton");
  EXPECT_EQ(audio->mixedCount(), muted) << "nothing new is heard";

  Tap("soundButton");  // on again
  EXPECT_FALSE(AllSilent());
  EXPECT_EQ(audio->loopsPlaying(), 1);
}

}  // namespace
}  // namespace scenetest
