#pragma once
// The arrow's check trigger: anything leaving it means the arrow is clear of the
// bow, so the pieces may move to layer 0 before the timed change.
#include "engine/core/world.h"

namespace game {

class Arrow;

class ArrowCheckBox : public eng::Behaviour<ArrowCheckBox> {
 public:
  eng::Ref<game::Arrow> Arrow;  // the same arrow's behaviour

  void OnTriggerExit(eng::GameObject* other) override;
  void Links(eng::LinkVisitor& v) override { v(Arrow); }
};

}  // namespace game
