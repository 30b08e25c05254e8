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
// No synthesised sample goes past this (-1 dBFS): a clip that would is scaled
// down as a whole, never clipped.
inline constexpr float kPeakCeiling = 0.891f;

// Short synthesised sounds for the game's clip lists. Noise-based clips are
// seeded by their name, so a clip sounds the same in every run. `volume` is the
// peak of a Tone or Sweep before its decay, the peak itself for Band and Pluck.
AudioClip Tone(const std::string& name, float freqHz, float seconds, float decay = 8, float volume = 0.5f);
AudioClip Sweep(const std::string& name, float fromHz, float toHz, float seconds, float volume = 0.5f);
AudioClip Noise(const std::string& name, float seconds, float lowpass = 0.3f, float decay = 10, float volume = 0.5f);
// Noise through a band-pass `widthHz` wide around `centreHz`, decaying.
AudioClip Band(const std::string& name, float centreHz, float widthHz, float seconds, float decay = 20,
               float volume = 0.5f);
// A plucked string at `freqHz`, ringing down over `seconds`; brightness 0..1
// keeps the high harmonics longer.
AudioClip Pluck(const std::string& name, float freqHz, float seconds, float brightness = 0.5f, float volume = 0.5f);
// The sum of the parts, scaled down as a whole if it would pass the ceiling.
AudioClip Mix(const std::string& name, const std::vector<AudioClip>& parts);
// Wind and a far-off bird that loop without a seam; `volume` is the peak.
AudioClip Ambience(const std::string& name, float seconds, float volume = 0.2f);
}  // namespace Synth

class AudioSource : public Behaviour<AudioSource> {
 public:
  AudioSource() = default;
  // A clone starts silent: the loop channel and the counts are the original's own.
  AudioSource(const AudioSource& o) : Behaviour(o), volume(o.volume), loopClip(o.loopClip) {}
  float volume = 1;
  // Played over and over from the source's first frame while its object is
  // active (ambience); set before that frame.
  AudioClip loopClip;
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1);
  int playCount() const { return playCount_; }  // one-shots asked for (tests)
  const AudioClip& lastClip() const { return lastClip_; }
  bool loopSounding() const { return loopChannel_ >= 0; }

  void OnStart() override { StartLoop(); }
  void OnActivated() override {
    if (started()) StartLoop();
  }
  void OnDeactivated() override { StopLoop(); }
  void OnDestroyed() override { StopLoop(); }

 private:
  void StartLoop();
  void StopLoop();
  int playCount_ = 0;
  AudioClip lastClip_;
  int loopChannel_ = -1;  // the mixer channel the loop holds
};

// Plays a clip once with no source of its own (interface sounds), at `volume`
// before the listener volume; nothing while muted or silent.
void PlayClip(const AudioClip& clip, float volume = 1);

// Plays one clip of `clips`, picked uniformly, once on `source`; an empty list plays
// nothing. The index is drawn whenever the list has clips, even with no source, so
// a seeded run draws the same random numbers whether or not its sources exist.
void PlayRandomClip(AudioSource* source, const std::vector<AudioClip>& clips, float volumeScale = 1);

// Whether the current world's sound is heard: its audio module has a device open.
// False headless, with no device, or with no world.
bool AudioHeard();

namespace AudioListener {
void SetVolume(float v);  // 0 mutes everything
float volume();
}  // namespace AudioListener

}  // namespace eng
