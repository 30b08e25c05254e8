#pragma once
// The duel's sounds, synthesised once (when heard) and shared by every load. Each list is
// played as a random clip; two or three takes keep repeats from sounding stamped.
// Phone speakers give little below 300 Hz, so every clip carries most of its
// energy between 1 and 4 kHz (a low layer only rounds it out on headphones).
#include <vector>

#include "engine/audio/audio.h"

namespace scenes {

struct SoundSet {
  std::vector<eng::AudioClip> knock;     // arrow nocked on the string
  std::vector<eng::AudioClip> release;   // the string's twang
  std::vector<eng::AudioClip> kindle;    // a fire arrow catches
  std::vector<eng::AudioClip> bodyHit;   // the thwack of a head sinking into a body part
  std::vector<eng::AudioClip> armorHit;  // a head rings off a helmet
  std::vector<eng::AudioClip> tear;      // a limb torn off
  std::vector<eng::AudioClip> botDeath;  // a bot's last groan
  eng::AudioClip click;                  // a button tapped
  eng::AudioClip limit;                  // a dull tick: the bow turns no further
  eng::AudioClip gameOver;               // the player falls
  eng::AudioClip ambience;               // wind and a far bird, looped under the duel
};

// The clips for the current world: synthesised when its sound is heard; in a
// silent world (headless, no audio device) the same lists of the same names with
// no samples, so a seeded run draws the same clips and start-up synthesises nothing.
const SoundSet& Sounds();
// Always synthesised, whatever the current world (the sounds' own tests).
const SoundSet& SynthesisedSounds();

}  // namespace scenes
