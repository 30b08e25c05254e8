#pragma once
// Screen-space UI on a canvas scaled from the 1280x720 reference: rectangles placed
// by anchors, labels, images, buttons bound to behaviours' methods, animator flags
// that drive small tweens; and the immediate-mode GUI label for OnGui.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/screen.h"  // the GUI pass reads the screen size
#include "engine/render/sprite.h"

namespace eng {

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Placement of a UI element. Reference pixels, y up from the anchor point in the
// parent's rectangle (or the whole canvas), like a RectTransform.
class UIRect : public Behaviour<UIRect> {
 public:
  Vec2 anchor{0.5f, 0.5f};  // 0..1 of the parent rectangle (0,0 bottom left)
  Vec2 pivot{0.5f, 0.5f};   // 0..1 of this rectangle
  Vec2 anchoredPosition;    // offset of the pivot from the anchor point
  Vec2 size{100, 40};
  int sortingOrder = 0;        // among siblings' subtrees; higher on top
  float alpha = 1;             // multiplies the drawn alpha of this element and its subtree
  bool stretch = false;        // takes the parent's whole rectangle (a canvas root: the real screen edges)
  bool safeArea = false;       // with stretch: less the screen's safe-area insets (Screen::insets)
  Vec2 maxSize;                // with stretch: at most this big (0: no limit), centred in what it would take
  Rect ReferenceRect() const;  // in reference pixels, origin bottom left
  Rect ScreenRect() const;     // in screen pixels, origin top left, y down
  Vec2 ScreenCenter() const;

  // While its object is active the element is on its world's list of UI
  // elements, so the UI never walks objects that carry none.
  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  // The world's listed elements, in no particular order.
  static const std::vector<Handle>& Listed(World& world);
};

// How a label treats text wider than its rectangle.
enum class TextFit {
  Overflow,       // drawn whole, past the rectangle's edges
  ShrinkThenCut,  // the font shrinks down to minFontScale, then the text is cut with an ellipsis
};

class Label : public Behaviour<Label> {
 public:
  std::string text;
  int fontSize = 32;  // reference pixels
  Color color;
  TextAlign align = TextAlign::MiddleCenter;
  bool bold = false;
  bool raycastTarget = true;  // catches taps for the button it sits on (or blocks them)
  TextFit fit = TextFit::Overflow;
  float minFontScale = 0.7f;  // of fontSize, for ShrinkThenCut
  // Drawn around the glyphs when not transparent: text that reads over any
  // background without a plate behind it.
  Color outline{0, 0, 0, 0};
};

// The text and pixel size that fit `width` pixels: the size shrinks down to
// minPixelSize, then whole UTF-8 characters are dropped from the end and "…" put
// in their place (never a broken byte sequence). `measure` gives a line's pixel
// width at a size. Text that fits comes back unchanged.
struct FittedText {
  std::string text;
  int pixelSize = 0;
};
FittedText FitText(const std::string& text, int pixelSize, int minPixelSize, float width,
                   const std::function<float(const std::string&, int)>& measure);

// With no sprite, a plain rectangle of its colour (a panel).
class Image : public Behaviour<Image> {
 public:
  Sprite sprite;
  Color color;
  bool raycastTarget = true;  // catches taps for the button it sits on (or blocks them)
};

// Calls a bound method of a behaviour when tapped. The target is a link, so a
// button whose target is gone does nothing.
class Button : public Behaviour<Button> {
 public:
  template <class T>
  void Bind(T* target, void (T::*method)()) {
    target_ = target;
    call_ = [method](Component* c) { (static_cast<T*>(c)->*method)(); };
  }
  void Click();  // what a tap does
  bool interactable = true;
  AudioClip clickSound;  // played at every tap that acts
  int clicks() const { return clicks_; }
  void Links(LinkVisitor& visit) override { visit(target_); }

 private:
  Ref<Component> target_;
  std::function<void(Component*)> call_;
  int clicks_ = 0;
};

// Boolean flags that drive small tweens of the object's UIRect and colour.
class Animator : public Behaviour<Animator> {
 public:
  struct Tween {
    std::string flag;
    Vec2 offPosition, onPosition;  // anchored positions when the flag is false / true
    float offAlpha = 1, onAlpha = 1;
    float speed = 6;  // easing rate per second
  };
  std::vector<Tween> tweens;
  void SetBool(const std::string& flag, bool value) { flags_[flag] = value; }
  bool GetBool(const std::string& flag) const {
    auto it = flags_.find(flag);
    return it != flags_.end() && it->second;
  }
  void OnFrame() override;

 private:
  std::map<std::string, bool> flags_;
};

// Immediate-mode GUI, valid inside OnGui.
namespace Gui {
struct Style {
  int fontSize = 16;  // screen pixels
  Color color;
  TextAlign align = TextAlign::UpperLeft;
};
void Label(Rect screenPixels, const std::string& text, const Style& style);
}  // namespace Gui

}  // namespace eng
