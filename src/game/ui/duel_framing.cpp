#include "game/ui/duel_framing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/screen.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/view.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/ui/bot_hud.h"

namespace game {
namespace {

eng::Rect Union(const eng::Rect& a, const eng::Rect& b) {
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The range of centres that keeps [lo, lo + size] inside a window of `span`
// with bands `nearBand` and `farBand` (fractions) at its low and high ends.
void Narrow(float lo, float size, float span, float nearBand, float farBand, float* least, float* most) {
  *most = std::min(*most, lo + span * (0.5f - nearBand));
  *least = std::max(*least, lo + size - span * (0.5f - farBand));
}

}  // namespace

std::vector<DuelFraming::Keep> DuelFraming::Duel(eng::Vec2 player, eng::Vec2 bot) const {
  std::vector<Keep> keep{{{player.x + figure.x, player.y + figure.y, figure.w, figure.h}, kPlayerBands},
                         {{bot.x - figure.x - figure.w, bot.y + figure.y, figure.w, figure.h}, kBotBands}};
  if (thumbs.w >= 0) keep.push_back({{player.x + thumbs.x, player.y + thumbs.y, thumbs.w, thumbs.h}, kThumbBands});
  // The menu panel goes at the first draw; the closer look waits for the first
  // arrow to fly (the finger is off the glass then) to come in further.
  const BowScript* b = bow.get();
  if (zone.w >= 0 && !(b && b->shotOnce))
    keep.push_back({{player.x + zone.x, player.y + zone.y, zone.w, zone.h}, kZoneBands});
  return keep;
}

// The thumb's reach behind the bow: full draws over the whole turn, with a
// thumb's width around them, measured once from the bow as it stands.
void DuelFraming::MeasureThumbs() {
  BowScript* b = bow.get();
  if (!b || thumbs.w >= 0) return;
  eng::GameObject *shaft = b->BowShaft.get(), *rest = b->MinDrawAnchor.get();
  if (!shaft || !rest) return;
  const eng::Vec2 s = shaft->position().xy();
  const float radius = (rest->position().xy() - s).Length() + b->FullDrawLength();
  constexpr float kThumb = 0.6f;
  eng::Rect r{0, 0, -1, -1};
  for (int i = -4; i <= 4; ++i) {
    const float a = b->MaxRotationAngleRadians * static_cast<float>(i) / 4;
    const eng::Vec2 t = b->TouchForDraw(s - eng::Vec2{std::cos(a), std::sin(a)} * radius) - playerRoot;
    r = r.w < 0 ? eng::Rect{t.x, t.y, 0, 0} : Union(r, {t.x, t.y, 0, 0});
  }
  thumbs = {r.x - kThumb, r.y - kThumb, r.w + 2 * kThumb, r.h + 2 * kThumb};
  if (auto* c = dynamic_cast<eng::CircleCollider2D*>(b->DrawStartArea.get())) {
    const eng::Vec2 at = c->gameObject()->TransformPoint(c->offset()) - playerRoot;
    const float radius = c->radius();
    zone = {at.x - radius, at.y - radius, 2 * radius, 2 * radius};
  }
}

DuelFraming::Look DuelFraming::Frame(const std::vector<Keep>& keep, eng::Vec2 eye, float half, float aspect,
                                     const FramingBands& inset) {
  Look plain;
  if (aspect <= eng::kViewAspect * 1.0001f || half <= 0 || keep.empty()) return plain;
  const float most = 1 + kZoomPerExtraWidth * (aspect / eng::kViewAspect - 1);
  // Reference pixels to fractions of the screen: on a wide screen its height is 720 of them.
  const float perH = 1 / eng::kReferenceHeight, perW = 1 / (eng::kReferenceHeight * aspect);
  constexpr float kStep = 0.01f;
  for (float zoom = most;; zoom -= kStep) {
    zoom = std::max(zoom, 1.f);
    const float shownH = 2 * half / zoom, shownW = shownH * aspect;
    float x0 = -1e9f, x1 = 1e9f, y0 = -1e9f, y1 = 1e9f;
    for (const Keep& k : keep) {
      Narrow(k.box.x, k.box.w, shownW, (k.bands.left + inset.left) * perW, (k.bands.right + inset.right) * perW, &x0,
             &x1);
      if (k.bands.leftOfMiddle >= 0) x0 = std::max(x0, k.box.x + k.box.w + k.bands.leftOfMiddle * perW * shownW);
      Narrow(k.box.y, k.box.h, shownH, (k.bands.bottom + inset.bottom) * perH, (k.bands.top + inset.top) * perH, &y0,
             &y1);
    }
    const bool fits = x0 <= x1 && y0 <= y1;
    if (!fits && zoom > 1) continue;
    // Nothing fits the plain view: each way that does fit still gets its room,
    // the other splits the shortfall.
    auto place = [](float want, float lo, float hi) { return lo <= hi ? std::clamp(want, lo, hi) : (lo + hi) / 2; };
    return {zoom, {place(eye.x, x0, x1) - eye.x, place(eye.y, y0, y1) - eye.y}};
  }
}

void DuelFraming::OnFrame() {
  eng::Camera* cam = gameObject()->GetComponent<eng::Camera>();
  if (!cam) return;
  MeasureThumbs();
  if (BotStats* bot = BotHud::FindCurrent(gameObject()->world())) {
    botSpot = bot->gameObject()->position().xy();
    haveSpot = true;
  }
  if (!haveSpot) return;
  const float h = static_cast<float>(eng::Screen::height());
  const float aspect = h > 0 ? static_cast<float>(eng::Screen::width()) / h : eng::kViewAspect;
  const eng::Screen::Insets in = eng::Screen::insets();
  const float px = h > 0 ? eng::kReferenceHeight / h : 1;  // on a wide screen its height is 720 reference pixels
  const Look want = Frame(Duel(playerRoot, botSpot), gameObject()->position().xy(), cam->orthographicSize, aspect,
                          {in.left * px, in.right * px, in.bottom * px, in.top * px});
  // Real time: the picture settles the same while the game is paused or slowed.
  const float k = framed ? 1 - std::exp(-eng::Time::unscaledDelta() / kEaseSeconds) : 1.f;
  now.zoom += (want.zoom - now.zoom) * k;
  now.focus = now.focus + (want.focus - now.focus) * k;
  framed = true;
  cam->zoom = now.zoom;
  cam->focus = now.focus;
  if (eng::SpriteRenderer* sky = backdrop.get()) {
    eng::GameObject* o = sky->gameObject();
    if (backdropSize.x == 0) {
      backdropSize = sky->size;
      backdropAt = o->position().xy() - gameObject()->position().xy();
    }
    sky->size = backdropSize * (1 / now.zoom);
    o->SetPosition(eng::Vec3{gameObject()->position().xy() + now.focus + backdropAt * (1 / now.zoom), o->position().z});
  }
}

}  // namespace game
