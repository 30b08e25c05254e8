#pragma once
// The duel's pictures, painted procedurally once and shared by every load. Body
// parts carry their colour in the picture and are drawn with a white tint, so the
// hit tint (which shifts the renderer's colour) reads on every part.
#include <vector>

#include "engine/render/sprite.h"

namespace scenes {

struct FigureArt {
  eng::Sprite head, torso, upperLimb, lowerLimb, fist;
};

struct ArtSet {
  FigureArt player;  // hooded archer: round head, green tunic, brown boots
  FigureArt bot;     // tallow golem: square head with glowing eyes, waxy grey-violet
  eng::Sprite bow, botBow;
  eng::Sprite shaft, tail;
  eng::Sprite headPlain, headFire, headScatter, headHeavy;
  std::vector<eng::Sprite> helmets;      // last one never picked: keep a spare look at the end
  std::vector<eng::Sprite> backgrounds;  // dusk moor, night fog, tallow sunrise (+ a spare last)
  eng::Sprite ground, pillar, stand;
  eng::Sprite logo;
  eng::Sprite soundOn, soundOff;
  eng::Sprite panel, button;
};

// Built on first use; sprites paint themselves only when first drawn.
const ArtSet& Art();

}  // namespace scenes
