/*
 * Forwards each overlap to the spawner, which restarts its wait until the box is clear.
 */
#include "game/bots/check_box.h"

#include "game/bots/bot_spawn.h"

namespace game {

void CheckBox::OnTriggerStay(eng::GameObject*) {
  if (auto* spawn = BotSpawn.get()) spawn->CheckSpace();
}

}  // namespace game
