#pragma once
// Feeds pointer and key input into the next frame through the input module's one
// path (PointerDown / PointerMove / PointerUp / KeyDown), as a finger would. The
// input module clears last frame's edges at the start of a frame, so the driver
// runs right after it.
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input_module.h"

namespace testsupport {

class InputDriver : public eng::Module {
 public:
  InputDriver() : input_(&eng::World::Current().GetOrCreateModule<eng::InputModule>()) {}
  int Order() const override { return -99; }  // just after the input module (-100)
  void BeginFrame() override {
    for (auto& f : next_) f(*input_);
    next_.clear();
  }
  // Each call queues one event for the next frame.
  void Down(eng::Vec2 screen) {
    next_.push_back([=](eng::InputModule& m) { m.PointerDown(screen, 0); });
  }
  void Move(eng::Vec2 screen) {
    next_.push_back([=](eng::InputModule& m) { m.PointerMove(screen); });
  }
  void Up() {
    next_.push_back([](eng::InputModule& m) { m.PointerUp(0); });
  }
  void Key(int code) {
    next_.push_back([=](eng::InputModule& m) { m.KeyDown(code); });
  }
  void FocusLost() {
    next_.push_back([](eng::InputModule& m) { m.FocusLost(); });
  }

 private:
  eng::InputModule* input_;
  std::vector<std::function<void(eng::InputModule&)>> next_;
};

inline InputDriver& Driver(eng::World& w) { return w.GetOrCreateModule<InputDriver>(); }

}  // namespace testsupport
