#pragma once
// Sound: clips synthesised at start-up, one-shot sources, a global listener volume.
// With no audio device (or headless) everything works and nothing is heard.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace eng {

struct AudioClipData {
  std::string name;
  int sampleRate = 44100;
  std::vector<int16_t> samples;  // mono
};
using AudioClip = std::shared_ptr<const AudioClipData>;

namespace Synth {
// Short synthesised sounds for the game's clip lists.
AudioClip Tone(const std::string& name, float freqHz, float seconds, float decay = 8, float volume = 0.5f);
AudioClip Sweep(const std::string& name, float fromHz, float toHz, float seconds, float volume = 0.5f);
AudioClip Noise(const std::string& name, float seconds, float lowpass = 0.3f, float decay = 10, float volume = 0.5f);
AudioClip Mix(const std::string& name, const std::vector<AudioClip>& parts);
}  // namespace Synth

class AudioSource : public Behaviour<AudioSource> {
 public:
  float volume = 1;
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1);
  int playCount() const { return playCount_; }          // one-shots asked for (tests)
  const AudioClip& lastClip() const { return lastClip_; }

 private:
  int playCount_ = 0;
  AudioClip lastClip_;
};

// Plays one clip of `clips`, picked uniformly, once on `source`; an empty list plays
// nothing. The index is drawn whenever the list has clips, even with no source, so
// a seeded run draws the same random numbers whether or not its sources exist.
void PlayRandomClip(AudioSource* source, const std::vector<AudioClip>& clips, float volumeScale = 1);

namespace AudioListener {
void SetVolume(float v);  // 0 mutes everything
float volume();
}  // namespace AudioListener

}  // namespace eng
