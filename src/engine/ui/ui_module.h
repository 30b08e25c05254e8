#pragma once
// The screen-space UI: draws the canvas after the world (a screen pass of the
// renderer) and turns pointer presses into button clicks (press and release on
// the same button).
#include <vector>

#include "engine/core/world.h"
#include "engine/render/render_module.h"
#include "engine/render/text.h"
#include "engine/ui/ui.h"

namespace eng {

TextPlacement PlacementOf(TextAlign align);

class UIModule : public Module, public ScreenPass {
 public:
  // Hooks itself into the world's renderer and input module when they exist
  // (create those first); without them it still lays out and clicks.
  UIModule();
  int Order() const override { return -90; }  // right after input
  void BeginFrame() override;
  void DrawScreen(RenderModule& renderer) override;

  // The element under a screen point that takes taps (topmost first), and the
  // button it belongs to, if any.
  UIRect* HitTest(Vec2 screen) const;
  Button* ButtonAt(Vec2 screen) const;
  // Screen centre of the active UI element with this object name (for `tap`).
  bool CenterOf(const std::string& name, Vec2* centre) const;
  // Every enabled UI element in drawing order (tests, tools).
  std::vector<UIRect*> DrawingOrder() const;

 private:
  struct Node {
    UIRect* rect;
    float alpha;
  };
  // The UI tree's order, worked out once per change of the world's structure or
  // of an element's sorting order, not at every tap or drawn frame.
  struct Entry {
    Handle rect;
    int parent;        // entry of the nearest UI element above, or -1
    int sortingOrder;  // the element's sorting order when the order was worked out
  };
  // Every active UI element in drawing order (parents before children, siblings
  // by sorting order then creation), with the alpha it inherits.
  void Collect(std::vector<Node>& out) const;
  bool OrderStillHolds(World& w) const;
  void WorkOutOrder(World& w) const;

  bool StillOnItsTap(const Button& pressed, Vec2 down, Vec2 up) const;

  // How far a finger may travel in a tap, as a share of the screen's shorter side.
  static constexpr float kTapSlop = 0.03f;
  Ref<Button> pressed_;  // the button the pointer went down on
  Vec2 pressedAt_;       // and where
  mutable std::vector<Entry> order_;
  mutable uint64_t orderVersion_ = 0;
  mutable bool orderKnown_ = false;
  mutable std::vector<float> alphas_;  // scratch of Collect
};

}  // namespace eng
