#include "scenes/sounds.h"

namespace scenes {
namespace {

using namespace eng::Synth;

SoundSet Build() {
  SoundSet s;
  s.knock = {Mix("knock a", {Tone("knock a1", 420, 0.06f, 60, 0.4f), Noise("knock a2", 0.04f, 0.5f, 80, 0.25f)}),
             Mix("knock b", {Tone("knock b1", 380, 0.06f, 60, 0.4f), Noise("knock b2", 0.04f, 0.5f, 80, 0.25f)})};
  s.release = {Mix("release a", {Sweep("release a1", 220, 90, 0.14f, 0.45f), Noise("release a2", 0.1f, 0.2f, 30, 0.2f)}),
               Mix("release b", {Sweep("release b1", 200, 80, 0.16f, 0.45f), Noise("release b2", 0.1f, 0.2f, 30, 0.2f)})};
  s.kindle = {Mix("kindle a", {Noise("kindle a1", 0.45f, 0.08f, 4, 0.35f), Sweep("kindle a2", 90, 160, 0.3f, 0.12f)})};
  s.bodyHit = {Mix("hit a", {Noise("hit a1", 0.09f, 0.12f, 40, 0.6f), Tone("hit a2", 110, 0.12f, 30, 0.5f)}),
               Mix("hit b", {Noise("hit b1", 0.09f, 0.1f, 40, 0.6f), Tone("hit b2", 95, 0.12f, 30, 0.5f)}),
               Mix("hit c", {Noise("hit c1", 0.08f, 0.15f, 45, 0.6f), Tone("hit c2", 130, 0.1f, 30, 0.5f)})};
  s.armorHit = {Mix("armor a", {Tone("armor a1", 1480, 0.35f, 9, 0.3f), Tone("armor a2", 2210, 0.25f, 12, 0.2f),
                                Noise("armor a3", 0.03f, 0.9f, 100, 0.3f)}),
                Mix("armor b", {Tone("armor b1", 1320, 0.35f, 9, 0.3f), Tone("armor b2", 1990, 0.25f, 12, 0.2f),
                                Noise("armor b3", 0.03f, 0.9f, 100, 0.3f)})};
  s.tear = {Mix("tear a", {Noise("tear a1", 0.3f, 0.3f, 10, 0.55f), Sweep("tear a2", 300, 60, 0.25f, 0.3f)})};
  s.botDeath = {Sweep("death a", 240, 70, 0.7f, 0.4f), Sweep("death b", 200, 55, 0.8f, 0.4f)};
  return s;
}

}  // namespace

const SoundSet& Sounds() {
  static const SoundSet set = Build();
  return set;
}

}  // namespace scenes
