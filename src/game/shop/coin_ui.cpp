/*
 * Copies the manager's coin count into the label each frame, if both are linked.
 */
#include "game/shop/coin_ui.h"

#include <string>

#include "game/match/manager.h"

namespace game {

void CoinUI::OnFrame() {
  game::Manager* manager = Manager.get();
  eng::Label* label = coinUIText.get();
  if (manager && label) label->text = "coins " + std::to_string(manager->coin);
}

}  // namespace game
