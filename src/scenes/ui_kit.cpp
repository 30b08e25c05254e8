/*
 * Builds interface pieces as child objects carrying components. Element makes the object and its
 * rectangle, Text and Fill each add one component to an object that already exists, and the button
 * helpers combine these. MakeButton calls ButtonBody first, because the caption becomes a child of
 * the object it returns.
 */
#include "scenes/ui_kit.h"

#include "engine/render/components.h"

namespace scenes {

eng::GameObject* Element(eng::GameObject* parent, const std::string& name, const Place& at) {
  eng::GameObject* o = parent->world().CreateObject(name, parent);
  auto* r = o->AddComponent<eng::UIRect>();
  r->anchor = at.anchor;
  r->pivot = at.anchor;
  r->anchoredPosition = at.pos;
  r->size = at.size;
  r->sortingOrder = at.order;
  return o;
}

eng::Label* Text(eng::GameObject* o, const std::string& text, const TextStyle& style) {
  auto* l = o->AddComponent<eng::Label>();
  l->text = text;
  l->fontSize = style.fontSize;
  l->color = style.color;
  l->align = style.align;
  l->bold = style.bold;
  l->outline = style.outline;
  l->raycastTarget = false;
  return l;
}

eng::Image* Fill(eng::GameObject* o, eng::Color color, const eng::Sprite& sprite, bool catchesTaps) {
  auto* i = o->AddComponent<eng::Image>();
  i->color = color;
  i->sprite = sprite;
  i->raycastTarget = catchesTaps;
  return i;
}

namespace detail {

eng::GameObject* ButtonBody(eng::GameObject* parent, const std::string& name, const ButtonDef& def) {
  eng::GameObject* o = Element(parent, name, def.at);
  // Painted at the button's own size, so the corners stay round.
  const eng::Sprite sprite =
      def.sprite ? def.sprite
                 : eng::Art::RoundedBox(static_cast<int>(def.at.size.x), static_cast<int>(def.at.size.y), 12);
  // The body must catch taps, since the caption lying over it has its raycast target off.
  Fill(o, def.fill, sprite, true);
  return o;
}

eng::Label* ButtonCaption(eng::GameObject* button, const std::string& name, const ButtonDef& def) {
  // Default anchor and the button's full size centre the caption; order 1 keeps it above its
  // siblings.
  return Text(Element(button, name + "Caption", {.size = def.at.size, .order = 1}), def.caption,
              {.fontSize = def.fontSize});
}

}  // namespace detail

}  // namespace scenes
