#include "scenes/sounds.h"

#include <memory>
#include <string>

namespace scenes {
namespace {

// Makes the clips, or with `synthesise` false only their names: a world whose
// sound is not heard holds the same lists (so the same random draws pick a clip)
// without paying for the synthesis.
class Maker {
 public:
  explicit Maker(bool synthesise) : on_(synthesise) {}
  eng::AudioClip Tone(const std::string& n, float hz, float seconds, float decay, float volume) const {
    return on_ ? eng::Synth::Tone(n, hz, seconds, decay, volume) : Named(n);
  }
  eng::AudioClip Sweep(const std::string& n, float fromHz, float toHz, float seconds, float volume) const {
    return on_ ? eng::Synth::Sweep(n, fromHz, toHz, seconds, volume) : Named(n);
  }
  eng::AudioClip Noise(const std::string& n, float seconds, float lowpass, float decay, float volume) const {
    return on_ ? eng::Synth::Noise(n, seconds, lowpass, decay, volume) : Named(n);
  }
  eng::AudioClip Band(const std::string& n, float centreHz, float widthHz, float seconds, float decay,
                      float volume) const {
    return on_ ? eng::Synth::Band(n, centreHz, widthHz, seconds, decay, volume) : Named(n);
  }
  eng::AudioClip Pluck(const std::string& n, float hz, float seconds, float brightness, float volume) const {
    return on_ ? eng::Synth::Pluck(n, hz, seconds, brightness, volume) : Named(n);
  }
  eng::AudioClip Mix(const std::string& n, const std::vector<eng::AudioClip>& parts) const {
    return on_ ? eng::Synth::Mix(n, parts) : Named(n);
  }
  eng::AudioClip Ambience(const std::string& n, float seconds, float volume) const {
    return on_ ? eng::Synth::Ambience(n, seconds, volume) : Named(n);
  }

 private:
  static eng::AudioClip Named(const std::string& n) {
    auto c = std::make_shared<eng::AudioClipData>();
    c->name = n;
    return c;
  }
  bool on_;
};

// The string: a bright plucked ring, the snap of the string slapping the grip,
// and a short falling whistle of the arrow leaving.
eng::AudioClip Twang(const Maker& m, const std::string& n, float pitch) {
  return m.Mix(n,
               {m.Pluck(n + " string", pitch, 0.32f, 0.6f, 0.55f), m.Band(n + " snap", 2600, 1600, 0.035f, 90, 0.35f),
                m.Sweep(n + " whistle", 2400, 1300, 0.1f, 0.1f), m.Tone(n + " body", pitch / 4, 0.12f, 30, 0.08f)});
}

// A head sinking in: a dry band of noise for the thwack, a short knock on top
// and a little low thump.
eng::AudioClip Thwack(const Maker& m, const std::string& n, float centre, float knock) {
  return m.Mix(n, {m.Band(n + " thwack", centre, 1600, 0.09f, 45, 0.6f), m.Tone(n + " knock", knock, 0.07f, 55, 0.3f),
                   m.Tone(n + " thump", 130, 0.09f, 40, 0.12f)});
}

// A groan that falls away, with breath in the upper band so a phone carries it.
eng::AudioClip Groan(const Maker& m, const std::string& n, float from, float to, float seconds) {
  return m.Mix(
      n, {m.Sweep(n + " voice", from, to, seconds, 0.1f), m.Sweep(n + " overtone", from * 2, to * 2, seconds, 0.22f),
          m.Sweep(n + " third", from * 3, to * 3, seconds, 0.12f), m.Band(n + " breath", 2200, 1600, seconds, 4, 0.3f),
          m.Tone(n + " low", to / 3, seconds, 12, 0.05f)});
}

SoundSet Build(const Maker& m) {
  SoundSet s;
  s.knock = {
      m.Mix("knock a", {m.Band("knock a1", 2600, 1400, 0.04f, 90, 0.45f), m.Tone("knock a2", 1850, 0.04f, 80, 0.25f)}),
      m.Mix("knock b", {m.Band("knock b1", 2300, 1400, 0.04f, 90, 0.45f), m.Tone("knock b2", 1650, 0.04f, 80, 0.25f)})};
  s.release = {Twang(m, "twang a", 660), Twang(m, "twang b", 588)};
  s.kindle = {
      m.Mix("kindle a", {m.Band("kindle a1", 3400, 2400, 0.45f, 4, 0.35f), m.Sweep("kindle a2", 900, 1800, 0.3f, 0.12f),
                         m.Noise("kindle a3", 0.45f, 0.05f, 5, 0.08f)})};
  s.bodyHit = {Thwack(m, "hit a", 1700, 1150), Thwack(m, "hit b", 1500, 1000), Thwack(m, "hit c", 1900, 1300)};
  s.armorHit = {m.Mix("armor a", {m.Tone("armor a1", 1480, 0.35f, 9, 0.3f), m.Tone("armor a2", 2210, 0.25f, 12, 0.2f),
                                  m.Band("armor a3", 3500, 2000, 0.03f, 100, 0.3f)}),
                m.Mix("armor b", {m.Tone("armor b1", 1320, 0.35f, 9, 0.3f), m.Tone("armor b2", 1990, 0.25f, 12, 0.2f),
                                  m.Band("armor b3", 3300, 2000, 0.03f, 100, 0.3f)})};
  s.tear = {m.Mix("tear a", {m.Band("tear a1", 2200, 2200, 0.3f, 10, 0.6f), m.Sweep("tear a2", 1600, 800, 0.25f, 0.15f),
                             m.Tone("tear a3", 140, 0.15f, 25, 0.08f)})};
  s.botDeath = {Groan(m, "death a", 1000, 420, 0.7f), Groan(m, "death b", 880, 380, 0.8f)};
  s.limit = m.Mix("limit", {m.Band("limit a", 700, 500, 0.035f, 120, 0.5f), m.Tone("limit b", 330, 0.05f, 70, 0.35f)});
  s.click =
      m.Mix("click", {m.Band("click a", 3200, 1800, 0.025f, 160, 0.4f), m.Tone("click b", 2100, 0.03f, 120, 0.2f)});
  // Three falling notes, each a plucked ring with its octave: E6, C#6, A5.
  std::vector<eng::AudioClip> notes;
  const float pitches[] = {1318.5f, 1108.7f, 880.f};
  for (int i = 0; i < 3; ++i) {
    const std::string n = "game over " + std::to_string(i);
    const eng::AudioClip note = m.Mix(n, {m.Pluck(n + " ring", pitches[i], 0.5f + 0.3f * i, 0.7f, 0.35f),
                                          m.Tone(n + " octave", 2 * pitches[i], 0.4f, 8, 0.1f)});
    // Each note starts 0.22 s after the one before.
    auto delayed = std::make_shared<eng::AudioClipData>(*note);
    if (!delayed->samples.empty())
      delayed->samples.insert(delayed->samples.begin(), static_cast<size_t>(0.22f * 44100 * i), 0);
    notes.push_back(delayed);
  }
  notes.push_back(m.Tone("game over low", 220, 1.2f, 3, 0.08f));
  s.gameOver = m.Mix("game over", notes);
  s.ambience = m.Ambience("ambience", 8, 0.3f);
  return s;
}

}  // namespace

const SoundSet& SynthesisedSounds() {
  static const SoundSet set = Build(Maker(true));
  return set;
}

const SoundSet& Sounds() {
  if (eng::AudioHeard()) return SynthesisedSounds();
  static const SoundSet names = Build(Maker(false));
  return names;
}

}  // namespace scenes
