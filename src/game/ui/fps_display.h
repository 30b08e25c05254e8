#pragma once
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

// Diagnostic overlay: smoothed frame time and frame rate in white across the top
// left of the screen.
class FPSDisplay : public eng::Behaviour<FPSDisplay> {
 public:
  void OnFrame() override;
  void OnGui() override;

  // "{0:0.0} ms ({1:0.} fps)" for a smoothed frame time in seconds.
  static std::string FormatText(float deltaTime);

  // run-time state
  float deltaTime = 0;  // seconds, exponential moving average with weight 0.1
  std::string lastText;       // what the last GUI pass drew, and where
  eng::Rect lastRect;
  eng::Gui::Style lastStyle;
};

}  // namespace game
