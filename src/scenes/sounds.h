#pragma once
// The duel's sounds, synthesised once and shared by every load. Each list is
// played as a random clip; two or three takes keep repeats from sounding stamped.
#include <vector>

#include "engine/audio/audio.h"

namespace scenes {

struct SoundSet {
  std::vector<eng::AudioClip> knock;    // arrow nocked on the string
  std::vector<eng::AudioClip> release;  // string let go
  std::vector<eng::AudioClip> kindle;   // a fire arrow catches
  std::vector<eng::AudioClip> bodyHit;  // a head sinks into a body part
  std::vector<eng::AudioClip> armorHit; // a head rings off a helmet
  std::vector<eng::AudioClip> tear;     // a limb torn off
  std::vector<eng::AudioClip> botDeath; // a bot's last groan
};

const SoundSet& Sounds();

}  // namespace scenes
