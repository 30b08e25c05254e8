/*
 * Carries a match's result from the player's death to the next match's prompt through the world's
 * LastMatch module. OnStart notes the coin balance and shows any carried result; OnFrame retires
 * that result once a match starts, then waits for the death, fills the module and the card's
 * labels from it, and places the card. Placement projects the figures into canvas rectangles and
 * searches a grid for the spot that covers them least.
 */
#include "game/ui/result_card.h"

#include <algorithm>
#include <cmath>

#include "engine/core/screen.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/storage/settings.h"
#include "engine/ui/canvas.h"
#include "game/match/daily.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"

namespace game {

std::string ResultCard::PromptLine(const LastMatch& m) {
  // A daily result leaves out the best score and returns before the newBest wording.
  if (!m.daily.empty())
    return "daily duel " + m.daily + ": score " + std::to_string(m.score) + ", " + CoinsLine(m.coins);
  std::string line = "last match: score " + std::to_string(m.score);
  line += m.newBest ? " (new best!)" : ", best " + std::to_string(m.best);
  return line + ", " + CoinsLine(m.coins);
}

std::string ResultCard::CoinsLine(int coins) {
  std::string line(1, '+');
  line += std::to_string(coins);
  line += coins == 1 ? " coin" : " coins";
  return line;
}

const char* ResultCard::CauseLine(int cause) {
  switch (static_cast<game::PlayerStats::DeathCause>(cause)) {
    case game::PlayerStats::DeathCause::kHeadShot: return "head shot";
    case game::PlayerStats::DeathCause::kFell: return "you fell";
    default: return "you were shot";
  }
}

namespace {

// Shared area of two rectangles: {0, 0, 10, 10} and {6, 8, 10, 10} share 4 by 2, so 8. Both
// extents must be positive, or two negative ones would multiply into a false area.
float Overlap(const eng::Rect& a, const eng::Rect& b) {
  const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0.f;
}

// A figure part's reach beyond its centre, in canvas pixels: a limb's half length and more.
constexpr float kPartReach = 34;
constexpr float kStep = 8;

void Grow(eng::Rect& r, eng::Vec2 p) {
  // A negative width marks a rectangle with no points yet; the first point replaces it with zero
  // size.
  if (r.w < 0) {
    r = {p.x, p.y, 0, 0};
    return;
  }
  // The far edges are taken before r.x and r.y move, since the width and height count from the old
  // corner.
  const float x1 = std::max(r.x + r.w, p.x), y1 = std::max(r.y + r.h, p.y);
  r.x = std::min(r.x, p.x);
  r.y = std::min(r.y, p.y);
  r.w = x1 - r.x;
  r.h = y1 - r.y;
}

// The bodies of a figure and its bow; arrows on the string or stuck in it fly
// on their own and are left out, and so are effects and zones (no body).
void AddParts(eng::GameObject* o, eng::Camera& cam, float k, eng::Rect& r) {
  if (o->name.rfind("Arrow", 0) == 0) return;
  if (o->GetComponent<eng::Rigidbody2D>()) {
    const eng::Vec2 s = cam.WorldToScreen(o->position().xy());
    // Flips y to count from the bottom and divides by the canvas scale: at height 1080 and scale
    // 1.5, a screen y of 300 becomes 520.
    Grow(r, {s.x / k, (static_cast<float>(eng::Screen::height()) - s.y) / k});
  }
  for (eng::GameObject* child : o->children())
    if (child->activeInHierarchy()) AddParts(child, cam, k, r);
}

}  // namespace

std::vector<eng::Rect> ResultCard::FigureRects(eng::World& world) {
  std::vector<eng::Rect> out;
  eng::Camera* cam = eng::Camera::main();
  if (!cam) return out;
  const float k = eng::CanvasScale();
  for (eng::GameObject* o : world.Objects()) {
    // Only active root objects count; AddParts reaches their children itself.
    if (o->parent() || !o->activeInHierarchy() || o->destroyPending()) continue;
    if (o->name != Names::kPlayer && o->name != Names::kBot) continue;
    eng::Rect r{0, 0, -1, -1};
    AddParts(o, *cam, k, r);
    // Still negative means no body was found, so the figure adds nothing to avoid.
    if (r.w < 0) continue;
    out.push_back({r.x - kPartReach, r.y - kPartReach, r.w + 2 * kPartReach, r.h + 2 * kPartReach});
  }
  return out;
}

eng::Vec2 ResultCard::ClearSpot(eng::Vec2 canvas, eng::Vec2 size, const std::vector<eng::Rect>& avoid, float floor,
                                float ceiling, eng::Vec2 prefer) {
  const eng::Vec2 mid = prefer;
  // Limits for the card's centre, not its corner: a 400 wide card on a 1280 wide canvas may be
  // centred from 200 to 1080.
  const float x0 = size.x / 2, x1 = canvas.x - size.x / 2;
  const float y0 = floor + size.y / 2, y1 = ceiling - size.y / 2;
  // A card too large for the band goes to the preferred spot, whatever it covers there.
  if (x0 > x1 || y0 > y1) return mid;
  eng::Vec2 best = mid;
  float bestOverlap = -1, bestDistance = 0;
  for (float y = y0; y <= y1; y += kStep)
    for (float x = x0; x <= x1; x += kStep) {
      const eng::Rect r{x - size.x / 2, y - size.y / 2, size.x, size.y};
      float overlap = 0;
      for (const eng::Rect& a : avoid) overlap += Overlap(r, a);
      const float distance = (eng::Vec2{x, y} - mid).Length();
      // Least total overlap wins and distance to the preferred spot breaks ties; the initial -1
      // lets the first candidate in.
      if (bestOverlap < 0 || overlap < bestOverlap || (overlap == bestOverlap && distance < bestDistance)) {
        best = {x, y};
        bestOverlap = overlap;
        bestDistance = distance;
      }
    }
  return best;
}

void ResultCard::OnStart() {
  // The balance as the match begins, from where the manager reads it too; a coin earned later is this match's.
  coinAtStart = eng::Settings::GetInt(Keys::kCoin);
  if (auto* c = card.get()) c->SetActive(false);
  const LastMatch* last = gameObject()->world().GetModule<LastMatch>();
  carried = last && last->has;
  if (auto* l = lastMatchText.get()) l->text = carried ? PromptLine(*last) : "";
}

void ResultCard::OnFrame() {
  game::Manager* m = Manager.get();
  eng::World& world = gameObject()->world();
  if (carried && m && m->isGameStart) {  // the next match has begun: the result it carried is done
    // This reset comes before the death branch, so a result recorded in the same frame keeps its
    // flag.
    if (LastMatch* last = world.GetModule<LastMatch>()) last->has = false;
    carried = false;
  }
  game::PlayerStats* s = PlayerStats.get();
  // The shown latch makes the result be recorded once, though deadBool may hold for many frames.
  if (shown || !m || !s || !s->deadBool) return;
  shown = true;
  LastMatch& r = world.GetOrCreateModule<LastMatch>();
  r.has = true;
  r.score = m->score;
  // Needs scoreBest to still be the earlier best: equal scores do not count as a new one.
  r.newBest = m->score > m->scoreBest;
  r.best = std::max(m->score, m->scoreBest);
  // A balance going from 120 to 127 gives 7; one that ends lower than it began gives 0.
  r.coins = std::max(0, m->coin - coinAtStart);
  r.daily = Daily::Day();
  // A daily duel's best is its day's board, not the player's best.
  if (auto* l = scoreText.get()) l->text = (r.daily.empty() ? "score " : "daily duel score ") + std::to_string(r.score);
  if (auto* l = bestText.get())
    l->text = !r.daily.empty() ? "on the board of " + r.daily
              : r.newBest      ? "new best!"
                               : "best " + std::to_string(r.best);
  if (auto* l = coinsText.get()) l->text = CoinsLine(r.coins);
  if (auto* l = causeText.get()) l->text = CauseLine(static_cast<int>(s->deathCause));
  if (auto* c = card.get()) {
    if (auto* rect = c->GetComponent<eng::UIRect>()) {
      // With the anchor in the canvas corner and the pivot in the card's middle, anchoredPosition
      // is the card's centre, which is what ClearSpot returns.
      rect->anchor = {0, 0};
      rect->pivot = {0.5f, 0.5f};
      rect->anchoredPosition = ClearSpot(eng::CanvasSize(), rect->size, FigureRects(world), kBottomBand,
                                         eng::CanvasSize().y - kTopBand, eng::CanvasSize() * 0.5f);
    }
    c->SetActive(true);
  }
}

}  // namespace game
