#include "game/ui/fps_display.h"

#include <cmath>
#include <cstdio>

#include "engine/core/screen.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui.h"
#include "game/match/names.h"

namespace game {

bool FPSDisplay::Wanted(const eng::World& world) {
  const FpsSwitch* run = world.GetModule<FpsSwitch>();
  return (run && run->on) || eng::Settings::GetInt(Keys::kFpsOnOff) == 1;
}

void FPSDisplay::OnFrame() {
  paused = eng::Time::scale() == 0;
  if (!paused) deltaTime += (eng::Time::delta() - deltaTime) * 0.1f;
}

std::string FPSDisplay::FormatText(float deltaTime) {
  const double ms = std::round(static_cast<double>(deltaTime) * 1000.0 * 10.0) / 10.0;  // halves away from zero
  char msText[48];
  std::snprintf(msText, sizeof msText, "%.1f", ms);
  // With no frame time yet (or paused long) the rate is unbounded: say so plainly
  // rather than print the C library's "inf".
  std::string fps = "Infinity";
  if (deltaTime > 0) {
    const double rate = std::round(1.0 / static_cast<double>(deltaTime));
    if (std::isfinite(rate)) {
      char rateText[48];
      std::snprintf(rateText, sizeof rateText, "%.0f", rate);
      fps = rateText;
    }
  }
  return std::string(msText) + " ms (" + fps + " fps)";
}

void FPSDisplay::OnGui() {
  if (!shown) return;  // the frame-rate overlay is for whoever measures: off unless asked for
  const int w = eng::Screen::width(), h = eng::Screen::height();
  const int size = h * 2 / 100;
  lastStyle = eng::Gui::Style{};
  lastStyle.align = eng::TextAlign::UpperLeft;
  lastStyle.fontSize = size;
  lastStyle.color = eng::Color{1, 1, 1, 1};
  lastRect = eng::Rect{0, 0, static_cast<float>(w), static_cast<float>(size)};
  lastText = FormatText(deltaTime) + (paused ? ", paused" : "");
  eng::Gui::Label(lastRect, lastText, lastStyle);
}

}  // namespace game
