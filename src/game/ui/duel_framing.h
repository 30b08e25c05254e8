#pragma once
// A closer look at the duel on screens wider than 16:9. There the 16:9 view
// fits the screen's height and leaves the figures small under a wide empty sky;
// the camera zooms in until the player, the current bot and the tops of both
// their stands fill the picture under the score band, nothing cut. Picture
// only: the world, its physics and the play field stay as they are, and touches
// and scripted points map through the enlarged view (Camera::zoom), so they hit
// the same world points as before.
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace game {

class BowScript;

// Room kept free at the screen's edges, in reference pixels (720 to the screen's height).
struct FramingBands {
  float left = 24, right = 24, bottom = 20, top = 24;
  float leftOfMiddle = -1;  // >= 0: the box ends this far left of the screen's middle
};

class DuelFraming : public eng::Behaviour<DuelFraming> {
 public:
  // What each thing keeps free at the edges:
  // the bot stays under the best score and its bar;
  // the player right of its vitals and under the pause button; the thumb at a
  // full draw on the glass.
  using Bands = FramingBands;
  static constexpr Bands kBotBands{24, 24, 20, 130};
  static constexpr Bands kPlayerBands{330, 24, 20, 140};
  static constexpr Bands kThumbBands{10, 10, 10, 10};
  // The draw start zone stays left of the menu panel (560 wide, centred) until
  // the match's first arrow flies.
  static constexpr Bands kZoneBands{10, 0, 10, 10, 300};
  // The closest look grows with the screen's width past 16:9: none at 16:9,
  // 1.6 times at 20:9.
  static constexpr float kZoomPerExtraWidth = 2.4f;
  static constexpr float kEaseSeconds = 0.25f;  // time constant of the move to a new bot's spot

  // A figure facing right, from its root at the top of the head: its bow in
  // front, its feet and the top of its stand under it (world units; the bot
  // faces left, mirrored).
  eng::Rect figure{-1.f, -5.6f, 3.f, 6.f};
  eng::Vec2 playerRoot;           // where the player stands
  eng::Ref<game::BowScript> bow;  // the player's: its thumb at a full draw stays on screen too
  // The sky: far away, it keeps its place on the screen while the duel comes closer.
  eng::Ref<eng::SpriteRenderer> backdrop;

  struct Look {
    float zoom = 1;
    eng::Vec2 focus;  // from the camera's position
  };
  struct Keep {
    eng::Rect box;  // world units
    Bands bands;
  };
  // What must show: the player at `player`, the bot at `bot` (roots), and the
  // player's thumb at full draws (`thumbs`, from the player's root).
  std::vector<Keep> Duel(eng::Vec2 player, eng::Vec2 bot) const;
  // The closest look that shows every box inside its bands, for a camera at
  // `eye` with half-height `half` on a screen `aspect` wide per unit of height,
  // as near the plain view as it can; the plain view at 16:9 and narrower.
  // `inset`: the screen's safe-area insets in reference pixels, added to every band.
  static Look Frame(const std::vector<Keep>& keep, eng::Vec2 eye, float half, float aspect,
                    const FramingBands& inset = {0, 0, 0, 0});

  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(bow);
    v(backdrop);
  }

  void MeasureThumbs();

  // run-time state
  eng::Vec2 botSpot;               // the root of the bot standing now (kept through its death)
  eng::Rect thumbs{0, 0, -1, -1};  // where the thumb is at full draws within the bow's turn, from the root
  eng::Rect zone{0, 0, -1, -1};    // the draw start zone, from the root
  eng::Vec2 backdropSize, backdropAt;
  bool haveSpot = false, framed = false;
  Look now;
};

}  // namespace game
