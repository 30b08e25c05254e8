#pragma once
// SDL_mixer behind the audio sources. Sound is optional: headless, or with no
// audio device, the module says so in one log line and every call still works.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/limiter.h"
#include "engine/core/world.h"

struct Mix_Chunk;

namespace eng {

struct AudioOptions {
  bool enabled = true;  // false: silence without touching SDL audio (headless)
  int frequency = 44100;
  int channels = 24;  // one-shots that can sound at once
};

class AudioModule : public Module {
 public:
  explicit AudioModule(AudioOptions options = {});
  ~AudioModule() override;

  // Opens the device on SDL's audio subsystem alone. Never fails the game:
  // returns whether sound will be heard.
  bool Start();
  bool audible() const { return open_; }
  const std::string& status() const { return status_; }  // why it is silent, or the device in use

  // Plays a clip once at `volume` (0..1, before the listener volume).
  void Play(const AudioClip& clip, float volume);
  // Plays a clip over and over on a channel of its own until StopLoop; the
  // channel, or -1 when nothing sounds (silent, muted at the start counts as
  // sounding: the listener volume may come back).
  int PlayLoop(const AudioClip& clip, float volume);
  void StopLoop(int channel);
  int loopsPlaying() const;
  int mixedCount() const { return mixed_; }  // one-shots handed to the mixer
  // Applies the listener volume to what is sounding now (AudioListener calls it).
  void RefreshVolumes();
  float ChannelVolume(int channel) const;  // 0..1 as the mixer has it (tests)
  int channelCount() const { return static_cast<int>(base_.size()); }

 private:
  struct Converted {
    AudioClip keep;             // holds the clip so its address stays unique
    std::vector<uint8_t> data;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  bool OpenDevice();
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  void Close();

  AudioOptions options_;
  bool subsystem_ = false;
  bool open_ = false;
  std::string status_;
  int deviceRate_ = 0, deviceChannels_ = 0;
  uint16_t deviceFormat_ = 0;
  std::map<const AudioClipData*, Converted> chunks_;
  std::vector<float> base_;  // per channel: the volume asked for, before the listener's
  std::vector<bool> looping_;
  int mixed_ = 0;
  bool limited_ = false;  // the limiter sits at the end of the mix
  Limiter limiter_;       // used on the audio thread only, between open and close
};

}  // namespace eng
