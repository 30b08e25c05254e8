#pragma once
// The duel's pictures, painted procedurally once and shared by every load. Body
// parts carry their colour in the picture and are drawn with a white tint, so the
// hit tint (which shifts the renderer's colour) reads on every part.
#include <vector>

#include "engine/render/sprite.h"

namespace scenes {

// The edge of every figure part: a pale halo outside a dark outline. Whatever the
// sky behind, one of the two stands well apart from it.
inline constexpr eng::Color kHalo{0.96f, 0.94f, 0.88f, 1};
inline constexpr eng::Color kOutline{0.06f, 0.05f, 0.08f, 1};

// The backgrounds' size in world units, centred on the view: wide enough for a
// 21:9 screen, tall enough for a 4:3 one.
inline constexpr float kSkyWidth = 47.f, kSkyHeight = 27.4f;

struct Sky {
  const char* name;
  eng::Color top, low, hills;  // gradient from the view's top to its bottom, then the moor
  eng::Color sun;
  eng::Vec2 sunAt;  // world units from the view's centre
  float sunRadius;  // world units
};
// In the order of ArtSet::backgrounds.
const std::vector<Sky>& Skies();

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
  eng::Sprite arrowIcon;  // one arrow of stamina, point up
  eng::Sprite edgeGlow;   // red at the screen's edges, clear in the middle: the hit flash
};

// Built on first use; sprites paint themselves only when first drawn.
const ArtSet& Art();

}  // namespace scenes
