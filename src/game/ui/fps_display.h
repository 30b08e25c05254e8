#pragma once
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

// Diagnostic overlay: smoothed frame time and frame rate in white across the top
// left of the screen. While the game is paused it holds its last figure and says
// so (a paused frame takes no time, so a rate from it would mean nothing).
class FPSDisplay : public eng::Behaviour<FPSDisplay> {
 public:
  // Whether a scene shows the overlay: the fpsOnOff setting or the --fps switch
  // of the run (an FpsSwitch module in the world).
  static bool Wanted(const eng::World& world);

  void OnStart() override { shown = Wanted(gameObject()->world()); }
  void OnFrame() override;
  void OnGui() override;

  // "{0:0.0} ms ({1:0.} fps)" for a smoothed frame time in seconds.
  static std::string FormatText(float deltaTime);

  // run-time state
  float deltaTime = 0;   // seconds, exponential moving average with weight 0.1 (held while paused)
  bool paused = false;   // the last frame was paused
  bool shown = true;     // drawn at all; decided by Wanted() at the start
  std::string lastText;  // what the last GUI pass drew, and where
  eng::Rect lastRect;
  eng::Gui::Style lastStyle;
};

// The run's --fps switch, kept by the world across scene loads.
struct FpsSwitch : eng::Module {
  bool on = false;
};

}  // namespace game
