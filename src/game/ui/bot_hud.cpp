#include "game/ui/bot_hud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/screen.h"
#include "engine/render/render_module.h"
#include "engine/ui/canvas.h"
#include "game/archery/body_hit_color.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/ui/player_hud.h"
#include "game/ui/result_card.h"

namespace game {
namespace {

// A world point in reference pixels from the canvas's bottom left.
eng::Vec2 CanvasPoint(eng::Vec2 world) {
  eng::Camera* cam = eng::Camera::main();
  if (!cam) return {};
  const eng::Vec2 s = cam->WorldToScreen(world);
  const float k = eng::CanvasScale();
  return {s.x / k, (static_cast<float>(eng::Screen::height()) - s.y) / k};
}

void SpritesUnder(eng::GameObject* o, std::vector<eng::Ref<eng::SpriteRenderer>>& out) {
  for (const auto& c : o->components())
    if (auto* sr = dynamic_cast<eng::SpriteRenderer*>(c.get())) out.emplace_back(sr);
  for (eng::GameObject* child : o->children()) SpritesUnder(child, out);
}

}  // namespace

BotStats* BotHud::FindCurrent(eng::World& world) {
  BotStats* found = nullptr;
  // Every frame, twice: the roots only (a bot is a root), from the world's kept list.
  world.ForEachRoot([&](eng::GameObject* o) {
    if (o->name != Names::kBot || !o->activeInHierarchy() || o->destroyPending()) return;
    if (auto* s = o->GetComponent<BotStats>(); s && !s->deadBool && !s->palsyBool) found = s;
  });
  return found;
}

eng::Vec2 BotHud::ShakeOffset(float amplitude, float left, float total) {
  if (total <= 0 || left <= 0) return {};
  const float k = amplitude * (left / total);
  const float t = total - left;
  return {k * std::sin(t * 97.f), k * std::cos(t * 71.f)};
}

// Where a callout starts: beside the body on the player's side, clear of every
// figure along the whole of its rise, under the score band. `at` is the head.
eng::Vec2 BotHud::Beside(eng::World& world, eng::Vec2 head, float rise) {
  const eng::Vec2 block{kCalloutWidth, kCalloutHeight + rise};
  const eng::Vec2 canvas = eng::CanvasSize();
  const eng::Vec2 c = ResultCard::ClearSpot(canvas, block, ResultCard::FigureRects(world), 0, canvas.y - kTopBand,
                                            head + eng::Vec2{-kBesideGap - kCalloutWidth / 2, 0});
  return {c.x, c.y - block.y / 2 + kCalloutHeight / 2};  // the start at the block's foot: it rises from there
}

eng::Vec2 BotHud::BelowCeiling(eng::Vec2 at, float rise, float ceiling) {
  return {at.x, std::min(at.y, ceiling - rise)};
}

void BotHud::OnStart() {
  if (auto* m = Manager.get()) lastCoin = m->coin;
  for (eng::Label* l : {coinPop.get(), headShot.get()})
    if (auto* r = l ? l->gameObject()->GetComponent<eng::UIRect>() : nullptr) r->alpha = 0;
}

void BotHud::Track(BotStats* bot) {
  current = bot;
  knownHeadFlashes.clear();
  flashesLookedAt_ = nullptr;
  lastHp = bot ? bot->hp : 0;
  if (!bot) return;
  if (auto* head = bot->head.get()) NewHeadFlash(head);  // flashes it came with are old news
  // The scene's first bot stands there from the start; the ones after it arrive.
  if (botsSeen++ == 0) return;
  fading.clear();
  SpritesUnder(bot->gameObject(), fading);
  fadeLeft = kEntranceSeconds;
  if (auto* p = puff.get()) {
    eng::Vec2 feet = bot->gameObject()->position().xy();
    if (auto* leg = bot->legLeft1.get()) feet = leg->position().xy();
    p->SetActive(false);
    p->SetPosition({feet, 0});
    p->SetActive(true);
    puffLeft = 1.5f;
  }
}

bool BotHud::NewHeadFlash(eng::GameObject* head) {
  // A flash is a component: none comes or goes without a change of the world's
  // structure, so with the structure as at the last look at this head the list
  // is the one known.
  const uint64_t structure = head->world().structureVersion();
  if (flashesLookedAt_ == head && flashesStructure_ == structure) return false;
  flashesLookedAt_ = head;
  flashesStructure_ = structure;
  bool fresh = false;
  std::vector<eng::Ref<BodyHitColor>> now;
  for (const auto& c : head->components())
    if (auto* flash = dynamic_cast<BodyHitColor*>(c.get()); flash && !flash->destroyPending()) {
      eng::Ref<BodyHitColor> r(flash);
      fresh = fresh || std::find(knownHeadFlashes.begin(), knownHeadFlashes.end(), r) == knownHeadFlashes.end();
      now.push_back(r);
    }
  knownHeadFlashes = std::move(now);
  return fresh;
}

// The picture holds, the world runs on: what the player sees stops on the hit.
void BotHud::HitStop() {
  if (auto* render = gameObject()->world().GetModule<eng::RenderModule>()) render->HoldPicture(kHitStopSeconds);
}

void BotHud::Shake(float amplitude, float seconds) {
  if (shakeLeft > 0 && shakeAmplitude * shakeLeft / shakeTotal > amplitude) return;  // a bigger one runs
  shakeAmplitude = amplitude;
  shakeLeft = shakeTotal = seconds;
}

void BotHud::Show(eng::Label* label, eng::Vec2 at, float rise, float left) {
  if (!label) return;
  auto* rect = label->gameObject()->GetComponent<eng::UIRect>();
  const float k = 1 - left / kPopSeconds;  // 0 at the start, 1 at the end
  if (!rect) return;
  rect->anchoredPosition = at + eng::Vec2{0, rise * std::sqrt(k)};
  rect->alpha = left > 0 ? eng::Clamp01(left / (0.4f * kPopSeconds)) : 0.f;  // text and outline fade together
}

void BotHud::OnFrame() {
  const float dt = eng::Time::delta();
  BotStats* bot = current.get();
  if (bot && bot->deadBool) {
    // The kill: coins pop where the bot fell, the camera jolts.
    const int coin = Manager ? Manager->coin : lastCoin;
    if (auto* l = coinPop.get()) {
      l->text.assign(1, '+');
      l->text += std::to_string(std::max(0, coin - lastCoin));
    }
    if (auto* head = bot->head.get()) popAt = Beside(gameObject()->world(), CanvasPoint(head->position().xy()), 60);
    popLeft = kPopSeconds;
    Shake(kKillShake, kKillShakeSeconds);
    HitStop();
  } else if (bot && bot->head.get()) {
    const bool struck = bot->hp < lastHp - kHeadShotDrop;
    if (NewHeadFlash(bot->head.get()) && struck) {
      calloutAt = Beside(gameObject()->world(), CanvasPoint(bot->head->position().xy()), 40);
      calloutLeft = kPopSeconds;
      Shake(kHeadShotShake, kHeadShotShakeSeconds);
      HitStop();
    }
    lastHp = bot->hp;
  }
  if (Manager) lastCoin = Manager->coin;
  if (!bot || bot->deadBool || bot->palsyBool) Track(FindCurrent(gameObject()->world()));

  bot = current.get();
  if (auto* bar = healthBar.get()) bar->alpha = bot ? 1.f : 0.f;
  if (auto* fill = healthFill.get()) fill->size.x = healthWidth * (bot ? PlayerHud::Ratio(bot->hp, bot->hpStart) : 0.f);

  popLeft = std::max(0.f, popLeft - dt);
  calloutLeft = std::max(0.f, calloutLeft - dt);
  // A head-shot kill shows both at once: the callout stays a line above the coins, and
  // both stay under the score and the bars along the top edge.
  const float ceiling = eng::CanvasSize().y - kTopBand;
  const eng::Vec2 callout = BelowCeiling(calloutAt, 40, ceiling);
  eng::Vec2 pop = BelowCeiling(popAt, 60, ceiling);
  if (calloutLeft > 0 && popLeft > 0) pop = BelowCeiling(pop, 60, callout.y - kCalloutGap);
  Show(coinPop.get(), pop, 60, popLeft);
  Show(headShot.get(), callout, 40, calloutLeft);

  if (fadeLeft > 0) {
    fadeLeft = std::max(0.f, fadeLeft - dt);
    const float a = 1 - fadeLeft / kEntranceSeconds;
    for (auto& r : fading)
      if (auto* sr = r.get()) sr->color.a = a;
    if (fadeLeft <= 0) fading.clear();
  }
  if (puffLeft > 0 && (puffLeft -= dt) <= 0)
    if (auto* p = puff.get()) p->SetActive(false);

  shakeLeft = std::max(0.f, shakeLeft - dt);
  if (eng::Camera* cam = eng::Camera::main()) cam->shake = ShakeOffset(shakeAmplitude, shakeLeft, shakeTotal);
}

}  // namespace game
