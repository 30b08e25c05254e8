/*
 * Picks the button's caption, the shop's visibility and the help text once at start; a tap then
 * requests starting or leaving.
 */
#include "game/ui/daily_ui.h"

#include "game/match/daily.h"

namespace game {

void DailyUI::OnStart() {
  const bool daily = Daily::Active();
  if (auto* c = caption.get()) c->text = daily ? kLeave : kStart;
  if (auto* s = shop.get()) s->SetActive(!daily);
  if (auto* h = helpText.get(); h && daily) h->text = kHelp;
}

void DailyUI::DailyUITap() {
  if (Daily::Active())
    Daily::RequestLeave();
  else
    Daily::RequestStart();
}

}  // namespace game
