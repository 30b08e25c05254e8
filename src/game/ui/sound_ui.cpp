/*
 * Applies the stored switch on creation and flips it on a tap; no field mirrors the state, so both
 * paths read the setting first.
 */
#include "game/ui/sound_ui.h"

#include "engine/audio/audio.h"
#include "engine/storage/settings.h"
#include "game/match/names.h"

namespace game {

void SoundUI::OnCreate() {
  const int stored = eng::Settings::GetInt(Keys::kSoundOnOff);
  if (stored == 0) {
    SoundOn();
  } else if (stored == 1) {
    SoundOff();
  }
}

void SoundUI::SoundUIButtonTap() {
  const int stored = eng::Settings::GetInt(Keys::kSoundOnOff);
  // The value read is the state before the tap: 1 (muted) turns sound on and stores 0.
  if (stored == 1) {
    SoundOn();
    eng::Settings::SetInt(Keys::kSoundOnOff, 0);
  } else if (stored == 0) {
    SoundOff();
    eng::Settings::SetInt(Keys::kSoundOnOff, 1);
  }
}

// Saves nothing itself, and sets the volume even when no icon image is linked.
void SoundUI::SoundOn() {
  if (auto* image = iconImage.get()) image->sprite = soundOnSpite;
  eng::AudioListener::SetVolume(1);
}

void SoundUI::SoundOff() {
  if (auto* image = iconImage.get()) image->sprite = soundOffSprite;
  eng::AudioListener::SetVolume(0);
}

}  // namespace game
