#include "scenes/sounds.h"

#include <string>

namespace scenes {
namespace {

using namespace eng::Synth;

// The string: a bright plucked ring, the snap of the string slapping the grip,
// and a short falling whistle of the arrow leaving.
eng::AudioClip Twang(const std::string& n, float pitch) {
  return Mix(n, {Pluck(n + " string", pitch, 0.32f, 0.6f, 0.55f), Band(n + " snap", 2600, 1600, 0.035f, 90, 0.35f),
                 Sweep(n + " whistle", 2400, 1300, 0.1f, 0.1f), Tone(n + " body", pitch / 4, 0.12f, 30, 0.08f)});
}

// A head sinking in: a dry band of noise for the thwack, a short knock on top
// and a little low thump.
eng::AudioClip Thwack(const std::string& n, float centre, float knock) {
  return Mix(n, {Band(n + " thwack", centre, 1600, 0.09f, 45, 0.6f), Tone(n + " knock", knock, 0.07f, 55, 0.3f),
                 Tone(n + " thump", 130, 0.09f, 40, 0.12f)});
}

// A groan that falls away, with breath in the upper band so a phone carries it.
eng::AudioClip Groan(const std::string& n, float from, float to, float seconds) {
  return Mix(n, {Sweep(n + " voice", from, to, seconds, 0.1f), Sweep(n + " overtone", from * 2, to * 2, seconds, 0.22f),
                 Sweep(n + " third", from * 3, to * 3, seconds, 0.12f),
                 Band(n + " breath", 2200, 1600, seconds, 4, 0.3f), Tone(n + " low", to / 3, seconds, 12, 0.05f)});
}

SoundSet Build() {
  SoundSet s;
  s.knock = {
      Mix("knock a", {Band("knock a1", 2600, 1400, 0.04f, 90, 0.45f), Tone("knock a2", 1850, 0.04f, 80, 0.25f)}),
      Mix("knock b", {Band("knock b1", 2300, 1400, 0.04f, 90, 0.45f), Tone("knock b2", 1650, 0.04f, 80, 0.25f)})};
  s.release = {Twang("twang a", 660), Twang("twang b", 588)};
  s.kindle = {
      Mix("kindle a", {Band("kindle a1", 3400, 2400, 0.45f, 4, 0.35f), Sweep("kindle a2", 900, 1800, 0.3f, 0.12f),
                       Noise("kindle a3", 0.45f, 0.05f, 5, 0.08f)})};
  s.bodyHit = {Thwack("hit a", 1700, 1150), Thwack("hit b", 1500, 1000), Thwack("hit c", 1900, 1300)};
  s.armorHit = {Mix("armor a", {Tone("armor a1", 1480, 0.35f, 9, 0.3f), Tone("armor a2", 2210, 0.25f, 12, 0.2f),
                                Band("armor a3", 3500, 2000, 0.03f, 100, 0.3f)}),
                Mix("armor b", {Tone("armor b1", 1320, 0.35f, 9, 0.3f), Tone("armor b2", 1990, 0.25f, 12, 0.2f),
                                Band("armor b3", 3300, 2000, 0.03f, 100, 0.3f)})};
  s.tear = {Mix("tear a", {Band("tear a1", 2200, 2200, 0.3f, 10, 0.6f), Sweep("tear a2", 1600, 800, 0.25f, 0.15f),
                           Tone("tear a3", 140, 0.15f, 25, 0.08f)})};
  s.botDeath = {Groan("death a", 1000, 420, 0.7f), Groan("death b", 880, 380, 0.8f)};
  s.limit = Mix("limit", {Band("limit a", 700, 500, 0.035f, 120, 0.5f), Tone("limit b", 330, 0.05f, 70, 0.35f)});
  s.click = Mix("click", {Band("click a", 3200, 1800, 0.025f, 160, 0.4f), Tone("click b", 2100, 0.03f, 120, 0.2f)});
  // Three falling notes, each a plucked ring with its octave: E6, C#6, A5.
  std::vector<eng::AudioClip> notes;
  const float pitches[] = {1318.5f, 1108.7f, 880.f};
  for (int i = 0; i < 3; ++i) {
    const std::string n = "game over " + std::to_string(i);
    const eng::AudioClip note = Mix(n, {Pluck(n + " ring", pitches[i], 0.5f + 0.3f * i, 0.7f, 0.35f),
                                        Tone(n + " octave", 2 * pitches[i], 0.4f, 8, 0.1f)});
    // Each note starts 0.22 s after the one before.
    auto delayed = std::make_shared<eng::AudioClipData>(*note);
    delayed->samples.insert(delayed->samples.begin(), static_cast<size_t>(0.22f * 44100 * i), 0);
    notes.push_back(delayed);
  }
  notes.push_back(Tone("game over low", 220, 1.2f, 3, 0.08f));
  s.gameOver = Mix("game over", notes);
  s.ambience = Ambience("ambience", 8, 0.3f);
  return s;
}

}  // namespace

const SoundSet& Sounds() {
  static const SoundSet set = Build();
  return set;
}

}  // namespace scenes
