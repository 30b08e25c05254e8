#pragma once
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class Manager;

// Shows the manager's coin balance, so a purchase is seen at once.
class CoinUI : public eng::Behaviour<CoinUI> {
 public:
  eng::Ref<game::Manager> Manager;
  eng::Ref<eng::Label> coinUIText;

  void OnFrame() override;
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(coinUIText);
  }
};

}  // namespace game
