#pragma once
// The spawner's check trigger: anything staying inside makes it draw a new spot.
#include "engine/core/world.h"

namespace game {

class BotSpawn;

class CheckBox : public eng::Behaviour<CheckBox> {
 public:
  eng::Ref<game::BotSpawn> BotSpawn;

  void OnTriggerStay(eng::GameObject* other) override;
  void Links(eng::LinkVisitor& v) override { v(BotSpawn); }
};

}  // namespace game
