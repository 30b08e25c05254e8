#pragma once
// The few pieces every screen's interface is built from, placed and styled by
// named fields: an element, a caption, a fill and a button.
#include <string>

#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/ui/ui.h"
#include "scenes/sounds.h"

namespace scenes {

inline constexpr eng::Color kGold{0.96f, 0.78f, 0.32f, 1};
inline constexpr eng::Color kPale{0.93f, 0.93f, 0.95f, 1};

// Where an element sits: its pivot is the same point of itself as its anchor is
// of the parent (so {1, 1} hangs it from the parent's top right corner).
struct Place {
  eng::Vec2 anchor{0.5f, 0.5f};
  eng::Vec2 pos{};  // reference pixels from the anchor, y up
  eng::Vec2 size{100, 40};
  int order = 0;  // among siblings; higher on top
};

// Dark edge for text over the duel: it reads on the palest sky and the sun.
inline constexpr eng::Color kTextOutline{0.04f, 0.03f, 0.06f, 1};

struct TextStyle {
  int fontSize = 24;
  eng::Color color = kPale;
  eng::TextAlign align = eng::TextAlign::MiddleCenter;
  bool bold = false;
  eng::Color outline{0, 0, 0, 0};  // transparent: none (text on a plate)
};

struct ButtonDef {
  std::string caption{};
  Place at{};
  eng::Color fill{0.3f, 0.33f, 0.46f, 1};
  eng::Sprite sprite{};  // null: a rounded box painted at the button's size
  int fontSize = 24;     // 1.6 mm capitals on a 6.5" phone, the least any text has
};

eng::GameObject* Element(eng::GameObject* parent, const std::string& name, const Place& at);

// A caption on `o`; it never catches taps meant for the game or a button under it.
eng::Label* Text(eng::GameObject* o, const std::string& text, const TextStyle& style = {});

eng::Image* Fill(eng::GameObject* o, eng::Color color, const eng::Sprite& sprite, bool catchesTaps);

// A button "name" with its caption "nameCaption" on top; returns the caption so
// a behaviour can rewrite it.
template <class T>
eng::Label* MakeButton(eng::GameObject* parent, const std::string& name, const ButtonDef& def, T* target,
                       void (T::*method)());

namespace detail {
eng::GameObject* ButtonBody(eng::GameObject* parent, const std::string& name, const ButtonDef& def);
eng::Label* ButtonCaption(eng::GameObject* button, const std::string& name, const ButtonDef& def);
}  // namespace detail

template <class T>
eng::Label* MakeButton(eng::GameObject* parent, const std::string& name, const ButtonDef& def, T* target,
                       void (T::*method)()) {
  eng::GameObject* o = detail::ButtonBody(parent, name, def);
  auto* button = o->AddComponent<eng::Button>();
  button->Bind(target, method);
  button->clickSound = Sounds().click;
  return detail::ButtonCaption(o, name, def);
}

}  // namespace scenes
