/*
 * Plays clips through SDL_mixer. Start opens the device; Play and PlayLoop then get a clip in the
 * device's format from ChunkFor, which converts it once and caches it, and put it on the first
 * idle channel. A channel's volume is its own base times the listener volume, so the base is kept
 * and the product can be set again when the listener changes. On a 16-bit device clips enter the
 * mix at reduced level, and a limiter hooked in after the mix restores it. AudioSource and the
 * free functions reach the module through the current world and stay silent without one.
 */
#include "engine/audio/audio_module.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace eng {
namespace {

// ALSA prints its own lines to stderr while SDL probes a machine with no sound
// card; the reason also comes back through SDL_GetError, and we say it once.
class QuietStderr {
 public:
#if defined(__unix__)
  // Swaps file descriptor 2 itself, since a library's output need not pass through our code. The
  // flush sends text already buffered to the real stderr before the switch.
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    // Without a saved copy nothing was redirected, so there is nothing to restore.
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_ = -1;
#endif
};

struct Listener {
  float volume = 1;
};
thread_local Listener tLoose;  // before any world exists on this thread
float& ListenerVolume() { return PerWorld(tLoose).volume; }

AudioModule* Current() {
  World* w = World::CurrentOrNull();
  return w ? w->GetModule<AudioModule>() : nullptr;
}

// With SDL_mixer's maximum of 128, a volume of 0.5 becomes 64.
int MixerVolume(float v) { return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME)); }

// SDL_mixer's last stage, on the audio thread.
void LimitMix(void* limiter, Uint8* stream, int bytes) {
  int channels = 0;
  Mix_QuerySpec(nullptr, nullptr, &channels);
  if (channels <= 0) return;
  // A frame is one sample per channel: 4096 bytes of 16-bit stereo are 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(int16_t)) / channels;
  static_cast<Limiter*>(limiter)->Process(reinterpret_cast<int16_t*>(stream), frames, channels);
}

}  // namespace

AudioModule::AudioModule(AudioOptions options) : options_(options) {}

AudioModule::~AudioModule() { Close(); }

bool AudioModule::Start() {
  // Makes a second Start a clean reopen rather than a second device on top of the first.
  Close();
  if (!options_.enabled) {
    status_ = "sound is off in a headless run";
  } else if (!OpenDevice()) {
    status_ += "; the game runs silent";
    // OpenDevice can fail with the subsystem already up; Close takes that down and leaves status_
    // alone, so the reason survives.
    Close();
  }
  if (!open_) Log("Audio: " + status_ + ".");
  return open_;
}

// Audio gets its own subsystem start: a machine without a sound card must still
// run the game, only silently.
bool AudioModule::OpenDevice() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    status_ = std::string("no audio device (") + SDL_GetError() + ")";
    return false;
  }
  // Set before the mixer is opened, so Close quits the subsystem even when that step fails.
  subsystem_ = true;
  if (Mix_OpenAudio(options_.frequency, AUDIO_S16SYS, 2, 1024) != 0) {
    status_ = std::string("no audio device opened (") + Mix_GetError() + ")";
    return false;
  }
  open_ = true;
  // The device may run at other values than those asked for; clips are converted to what is read
  // back here.
  Mix_QuerySpec(&deviceRate_, &deviceFormat_, &deviceChannels_);
  // Sized by the number of channels the mixer really allocated, which is what channelCount reports
  // and every channel loop relies on.
  base_.assign(static_cast<size_t>(Mix_AllocateChannels(std::max(options_.channels, 1))), 0.f);
  looping_.assign(base_.size(), false);
  // The limiter works on 16-bit samples, which is what we ask the device for.
  limited_ = deviceFormat_ == AUDIO_S16SYS;
  if (limited_) {
    // The limiter is replaced before the hook goes in, because from then on the audio thread uses
    // it.
    limiter_ = Limiter(deviceRate_);
    Mix_SetPostMix(LimitMix, &limiter_);
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  status_ = std::string("playing through ") + (driver ? driver : "?") + " at " + std::to_string(deviceRate_) + " Hz";
  return true;
}

// Teardown in order: stop the channels, free the chunks that point into our
// buffers, close the device, then the subsystem.
void AudioModule::Close() {
  if (open_) Mix_HaltChannel(-1);
  // The hook points at limiter_, so it is removed while limited_ still tells that it was
  // installed.
  if (open_ && limited_) Mix_SetPostMix(nullptr, nullptr);
  limited_ = false;
  for (auto& [key, c] : chunks_)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  chunks_.clear();
  if (open_) platform::BeforeAudioCloses();
  if (open_) Mix_CloseAudio();
  open_ = false;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  base_.clear();
  looping_.clear();
}

Mix_Chunk* AudioModule::ChunkFor(const AudioClip& clip) {
  if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
  // The entry is made before the conversion: a clip that is empty or cannot be converted stays
  // cached with a null chunk, so it is neither tried nor logged again.
  Converted& c = chunks_[clip.get()];
  c.keep = clip;
  if (clip->samples.empty()) return nullptr;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, std::max(clip->sampleRate, 1000), deviceFormat_,
                        static_cast<Uint8>(deviceChannels_), deviceRate_) < 0) {
    Log("Audio: cannot convert clip \"" + clip->name + "\": " + SDL_GetError());
    return nullptr;
  }
  cvt.len = static_cast<int>(clip->samples.size() * sizeof(int16_t));
  // SDL converts in place and may need len_mult times the input size on the way, so the buffer is
  // made that large first and cut to the real length afterwards.
  c.data.assign(static_cast<size_t>(cvt.len) * std::max(cvt.len_mult, 1), 0);
  // Into the mixer at the limiter's headroom: it gives the level back after the sum.
  std::vector<int16_t> scaled(clip->samples);
  if (limited_)
    for (int16_t& s : scaled) s = static_cast<int16_t>(std::lround(s * Limiter::kMixHeadroom));
  std::memcpy(c.data.data(), scaled.data(), static_cast<size_t>(cvt.len));
  cvt.buf = c.data.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    Log("Audio: cannot convert clip \"" + clip->name + "\": " + SDL_GetError());
    return nullptr;
  }
  c.data.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
  // The chunk borrows this memory instead of copying it, so the vector must not change from here
  // on. Map entries do not move when others are added, which keeps the pointer good.
  c.chunk = Mix_QuickLoad_RAW(c.data.data(), static_cast<Uint32>(c.data.size()));
  return c.chunk;
}

void AudioModule::Play(const AudioClip& clip, float volume) {
  // A one-shot started while muted is skipped altogether, whereas PlayLoop has no such check and
  // starts at volume 0, ready for RefreshVolumes to raise it.
  if (!open_ || !clip || ListenerVolume() <= 0 || volume <= 0) return;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  // Pick a free channel first so its volume is right from the first sample.
  for (int ch = 0; ch < channelCount(); ++ch) {
    if (Mix_Playing(ch)) continue;
    base_[ch] = Clamp01(volume);
    Mix_Volume(ch, MixerVolume(base_[ch] * ListenerVolume()));
    if (Mix_PlayChannel(ch, chunk, 0) >= 0) ++mixed_;
    return;
  }
  // Every channel busy: this one-shot is dropped, as a crowded mixer would.
}

int AudioModule::PlayLoop(const AudioClip& clip, float volume) {
  if (!open_ || !clip) return -1;
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return -1;
  for (int ch = 0; ch < channelCount(); ++ch) {
    if (Mix_Playing(ch)) continue;
    base_[ch] = Clamp01(volume);
    Mix_Volume(ch, MixerVolume(base_[ch] * ListenerVolume()));
    // A loop count of -1 repeats without end; the channel is marked only after the start
    // succeeded.
    if (Mix_PlayChannel(ch, chunk, -1) < 0) return -1;
    looping_[ch] = true;
    return ch;
  }
  return -1;
}

void AudioModule::StopLoop(int channel) {
  // The mark protects one-shots: a second stop for the same channel does nothing, even if a
  // one-shot has taken the channel since.
  if (!open_ || channel < 0 || channel >= channelCount() || !looping_[channel]) return;
  Mix_HaltChannel(channel);
  looping_[channel] = false;
}

int AudioModule::loopsPlaying() const {
  int n = 0;
  for (int ch = 0; ch < channelCount(); ++ch) n += looping_[ch] && Mix_Playing(ch);
  return n;
}

void AudioModule::RefreshVolumes() {
  if (!open_) return;
  // With a base of 0.5 and a listener volume of 0.5 the mixer gets 32 of 128. Idle channels are
  // set too, which does no harm since starting a clip sets the volume afresh.
  for (int ch = 0; ch < channelCount(); ++ch) Mix_Volume(ch, MixerVolume(base_[ch] * ListenerVolume()));
}

float AudioModule::ChannelVolume(int channel) const {
  if (!open_ || channel < 0 || channel >= channelCount()) return 0;
  // Passing -1 asks for the volume without changing it.
  return static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
}

// --- game-facing ------------------------------------------------------------------

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
  // Counted and remembered before the checks, so a null clip or an inactive source still shows up
  // in playCount and lastClip.
  ++playCount_;
  lastClip_ = clip;
  if (!clip || !isActiveAndEnabled()) return;
  if (AudioModule* m = Current()) m->Play(clip, volume * volumeScale);
}

void AudioSource::StartLoop() {
  // Both the first frame and a later activation lead here; the channel check keeps a source to one
  // loop. If no channel was free, loopChannel_ stays -1 and the next activation tries again.
  if (loopChannel_ >= 0 || !loopClip || !isActiveAndEnabled()) return;
  if (AudioModule* m = Current()) loopChannel_ = m->PlayLoop(loopClip, volume);
}

void AudioSource::StopLoop() {
  if (loopChannel_ < 0) return;
  if (AudioModule* m = Current()) m->StopLoop(loopChannel_);
  // Cleared even when no module is left, so the source can start its loop again later.
  loopChannel_ = -1;
}

void PlayClip(const AudioClip& clip, float volume) {
  if (AudioModule* m = Current()) m->Play(clip, volume);
}

void PlayRandomClip(AudioSource* source, const std::vector<AudioClip>& clips, float volumeScale) {
  if (clips.empty()) return;
  const int i = Random::RangeInt(0, static_cast<int>(clips.size()));
  if (source) source->PlayOneShot(clips[static_cast<size_t>(i)], volumeScale);
}

bool AudioHeard() {
  const AudioModule* m = Current();
  return m && m->audible();
}

namespace AudioListener {
void SetVolume(float v) {
  // NaN is turned into mute explicitly, because comparisons with it are false and clamping cannot
  // be relied on to catch it.
  ListenerVolume() = std::isnan(v) ? 0.f : Clamp01(v);
  if (AudioModule* m = Current()) m->RefreshVolumes();
}
float volume() { return ListenerVolume(); }
}  // namespace AudioListener

}  // namespace eng
