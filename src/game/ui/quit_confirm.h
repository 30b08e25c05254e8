#pragma once
// The pause panel's quit asks first: a tap on quit shows the question, and only
// its own quit button closes the game; "stay" puts the question away.
#include "engine/core/world.h"

namespace game {

class Manager;

class QuitConfirm : public eng::Behaviour<QuitConfirm> {
 public:
  eng::Ref<game::Manager> Manager;  // closes the game
  eng::Ref<eng::GameObject> ask;    // the question with its two buttons, inactive until asked

  void OnStart() override { No(); }
  void Ask();
  void Yes();
  void No();
  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(ask);
  }
};

}  // namespace game
