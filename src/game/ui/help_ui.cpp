/*
 * Applies the stored help switch on creation; each tap changes the overlay first, then stores the
 * new value.
 */
#include "game/ui/help_ui.h"

#include "engine/storage/settings.h"
#include "game/match/names.h"

namespace game {

void HelpUI::OnCreate() {
  const int stored = eng::Settings::GetInt(Keys::kHelpOnOff);
  if (stored == 0) {
    HelpON();
  } else if (stored == 1) {
    HelpOff();
  }
}

void HelpUI::HelpUIButtonTap() {
  // The stored value, not the overlay's active state, picks the direction, so the setting flips
  // even without an overlay.
  const int stored = eng::Settings::GetInt(Keys::kHelpOnOff);
  if (stored == 1) {
    HelpON();
    eng::Settings::SetInt(Keys::kHelpOnOff, 0);
  } else if (stored == 0) {
    HelpOff();
    eng::Settings::SetInt(Keys::kHelpOnOff, 1);
  }
}

void HelpUI::HelpON() {
  if (auto* o = helpSqure.get()) o->SetActive(true);
}

void HelpUI::HelpOff() {
  if (auto* o = helpSqure.get()) o->SetActive(false);
}

}  // namespace game
