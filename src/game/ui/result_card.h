#pragma once
// The end of a match made visible: in the second between the player's death and
// the reload, a card with the score, the best score ("new best!" when it is) and
// the coins this match earned; after the reload the start prompt carries that
// result until the first draw.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class Manager;
class PlayerStats;

// The last match's result, kept by the world across the reload (and across a
// visit to the shop) until the next match starts.
struct LastMatch : eng::Module {
  bool has = false;
  int score = 0, best = 0, coins = 0;
  bool newBest = false;
  std::string daily;  // the day of the daily duel it was ("YYYY-MM-DD"), "" for an ordinary match
};

class ResultCard : public eng::Behaviour<ResultCard> {
 public:
  static constexpr float kTopBand = 96;      // canvas pixels under the top edge: the score and the bars
  static constexpr float kBottomBand = 130;  // above the bottom edge: health and stamina

  eng::Ref<game::Manager> Manager;
  eng::Ref<game::PlayerStats> PlayerStats;
  eng::Ref<eng::GameObject> card;      // inactive until the death; placed clear of every figure then
  eng::Ref<eng::Label> causeText;      // "you were shot", "head shot", "you fell"
  eng::Ref<eng::Label> scoreText;      // "score 7"
  eng::Ref<eng::Label> bestText;       // "best 9" or "new best!"
  eng::Ref<eng::Label> coinsText;      // "+7 coins"
  eng::Ref<eng::Label> lastMatchText;  // under the start prompt; goes with it at the first draw

  // "last match: score 7, best 9, +7 coins" or "last match: score 9 (new best!), +9 coins";
  // "daily duel 2026-12-26: score 7, +7 coins" for a daily duel.
  static std::string PromptLine(const LastMatch& m);
  static std::string CoinsLine(int coins);  // "+1 coin", "+7 coins"
  static const char* CauseLine(int cause);  // a PlayerStats::DeathCause
  // Where a box's centre goes, in canvas pixels from the bottom left: the clear
  // spot nearest `prefer` (the card: the middle of the screen), between `floor`
  // and `ceiling`, that overlaps none of `avoid` (or overlaps it least). A box too
  // big for the canvas keeps `prefer`.
  static eng::Vec2 ClearSpot(eng::Vec2 canvas, eng::Vec2 cardSize, const std::vector<eng::Rect>& avoid, float floor,
                             float ceiling, eng::Vec2 prefer);
  // Every figure of the scene (the player and each bot), as canvas rectangles.
  static std::vector<eng::Rect> FigureRects(eng::World& world);

  void OnStart() override;
  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(PlayerStats);
    v(card);
    v(causeText);
    v(scoreText);
    v(bestText);
    v(coinsText);
    v(lastMatchText);
  }

  // run-time state
  int coinAtStart = 0;
  bool shown = false;
  bool carried = false;  // this load's prompt shows the last match's result
};

}  // namespace game
