/*
 * Toggles the question object; Yes hides it first, then has the manager quit.
 */
#include "game/ui/quit_confirm.h"

#include "game/match/manager.h"

namespace game {

void QuitConfirm::Ask() {
  if (auto* o = ask.get()) o->SetActive(true);
}

void QuitConfirm::Yes() {
  No();
  if (auto* m = Manager.get()) m->Quit();
}

void QuitConfirm::No() {
  if (auto* o = ask.get()) o->SetActive(false);
}

}  // namespace game
