/*
 * Refreshes colours, arrow texts and the chosen mark each frame from the manager's coins and best
 * score, the shop's levels and the stored arrow kind. Prices come from Shop::NextPrice, as in
 * PointBuy, so the colours agree with what a purchase would accept.
 */
#include "game/shop/shop_look.h"

#include <string>

#include "engine/storage/settings.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/shop/shop.h"

namespace game {

void ShopLook::OnFrame() {
  game::Manager* m = Manager.get();
  game::Shop* shop = Shop.get();
  if (!m || !shop) return;
  for (Upgrade& u : upgrades) {
    if (!u.level || !u.basePrice) continue;
    // The member pointers pick this line's fields in the shop. At base 10 and level 2 the price is
    // 30, so 29 coins dim the line and 30 light it.
    const bool affordable = m->coin >= game::Shop::NextPrice(shop->*u.basePrice, shop->*u.level);
    if (auto* f = u.fill.get()) f->color = affordable ? buyColor : offColor;
    if (auto* c = u.caption.get()) c->color = affordable ? textColor : dimColor;
    if (auto* p = u.price.get()) p->color = affordable ? priceColor : shortColor;
  }
  const int chosen = PlayerArrowSet::ClampKind(eng::Settings::GetInt(Keys::kPlayerArrowSet));
  for (ArrowChoice& a : arrows) {
    const bool open = m->scoreBest >= a.bestNeeded;
    if (auto* f = a.fill.get()) f->color = open ? arrowColor : offColor;
    if (auto* n = a.name.get()) {
      n->text = a.title;
      n->color = open ? textColor : dimColor;
    }
    if (auto* d = a.detail.get()) {
      d->text = open ? a.effect : "locked: best score " + std::to_string(a.bestNeeded);
      d->color = open ? textColor : dimColor;
    }
    // A stored kind that is still locked gets no mark.
    if (auto* mark = a.chosenMark.get()) mark->SetActive(open && a.kind == chosen);
  }
}

}  // namespace game
