#include "engine/render/render_module.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"

namespace eng::Gui {

// Immediate mode: drawn where it is called, during the GUI pass only.
void Label(Rect screenPixels, const std::string& text, const Style& style) {
  RenderModule* r = RenderModule::GuiTarget();
  if (!r) return;
  r->text().Draw(screenPixels, text, style.fontSize, style.color, PlacementOf(style.align));
}

}  // namespace eng::Gui
