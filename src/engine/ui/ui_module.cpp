#include "engine/ui/ui_module.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_module.h"
#include "engine/ui/canvas.h"

namespace eng {
namespace {

bool Live(const GameObject* o) { return o->activeInHierarchy() && !o->destroyPending(); }

template <class T>
T* Enabled(const GameObject* o) {
  T* c = o->GetComponent<T>();
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

// Siblings by sorting order (an object with no UI element counts as 0), stable so
// equals keep their order; the keys are read once, not inside the comparison.
void SortSiblings(std::vector<std::pair<int, GameObject*>>& kids) {
  std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

int OrderOf(const GameObject* o) {
  const UIRect* r = o->GetComponent<UIRect>();
  return r ? r->sortingOrder : 0;
}

}  // namespace

TextPlacement PlacementOf(TextAlign a) {
  int i = static_cast<int>(a);
  return {0.5f * static_cast<float>(i % 3), 0.5f * static_cast<float>(i / 3)};
}

UIModule::UIModule() {
  World& w = World::Current();
  if (auto* r = w.GetModule<RenderModule>()) r->AddScreenPass(this);
  if (auto* in = w.GetModule<InputModule>())
    in->SetTapResolver([this](const std::string& name, Vec2* c) { return CenterOf(name, c); });
}

bool UIModule::OrderStillHolds(World& w) const {
  if (!orderKnown_ || orderVersion_ != w.structureVersion()) return false;
  for (const Entry& e : order_) {
    auto* r = static_cast<UIRect*>(w.registry().Get(e.rect));
    if (!r || r->sortingOrder != e.sortingOrder) return false;
  }
  return true;
}

// Only the trees that hold a UI element are walked: the listed elements mark
// their ancestors, and the walk from the roots keeps to marked objects.
void UIModule::WorkOutOrder(World& w) const {
  order_.clear();
  std::vector<const GameObject*> marked;
  for (Handle h : UIRect::Listed(w)) {
    auto* r = static_cast<UIRect*>(w.registry().Get(h));
    if (!r || !r->gameObject()) continue;
    for (const GameObject* o = r->gameObject(); o; o = o->parent()) marked.push_back(o);
  }
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  auto isMarked = [&](const GameObject* o) { return std::binary_search(marked.begin(), marked.end(), o); };

  // Roots in creation order, as World::Objects() lists them.
  std::vector<std::pair<int, GameObject*>> roots;
  for (const GameObject* o : marked)
    if (!o->parent() && Live(o)) roots.push_back({OrderOf(o), const_cast<GameObject*>(o)});
  std::sort(roots.begin(), roots.end(),
            [](const auto& a, const auto& b) { return a.second->creationIndex() < b.second->creationIndex(); });
  SortSiblings(roots);

  struct Visit {
    GameObject* o;
    int parent;
  };
  std::vector<Visit> stack;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({it->second, -1});
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    int parent = v.parent;
    if (const UIRect* r = v.o->GetComponent<UIRect>()) {
      order_.push_back({r->handle(), v.parent, r->sortingOrder});
      parent = static_cast<int>(order_.size()) - 1;
    }
    std::vector<std::pair<int, GameObject*>> kids;
    for (GameObject* c : v.o->children())
      if (isMarked(c) && Live(c)) kids.push_back({OrderOf(c), c});
    SortSiblings(kids);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({it->second, parent});
  }
  orderVersion_ = w.structureVersion();
  orderKnown_ = true;
}

void UIModule::Collect(std::vector<Node>& out) const {
  World* w = World::CurrentOrNull();
  if (!w) return;
  if (!OrderStillHolds(*w)) WorkOutOrder(*w);
  alphas_.assign(order_.size(), 1.f);
  for (size_t i = 0; i < order_.size(); ++i) {
    const Entry& e = order_[i];
    auto* r = static_cast<UIRect*>(w->registry().Get(e.rect));
    float alpha = e.parent >= 0 ? alphas_[static_cast<size_t>(e.parent)] : 1.f;
    if (r && r->isActiveAndEnabled()) {
      alpha *= r->alpha;
      out.push_back({r, alpha});
    }
    alphas_[i] = alpha;
  }
}

std::vector<UIRect*> UIModule::DrawingOrder() const {
  std::vector<Node> nodes;
  Collect(nodes);
  std::vector<UIRect*> out;
  for (const Node& n : nodes) out.push_back(n.rect);
  return out;
}

void UIModule::DrawScreen(RenderModule& renderer) {
  std::vector<Node> nodes;
  Collect(nodes);
  const float scale = CanvasScale();
  for (const Node& n : nodes) {
    const GameObject* o = n.rect->gameObject();
    Rect r = n.rect->ScreenRect();
    if (const Image* img = Enabled<Image>(o)) {
      Color c = img->color;
      c.a *= n.alpha;
      if (img->sprite)
        renderer.DrawSprite(img->sprite, r, c);
      else
        renderer.FillRect(r, c);
    }
    if (const Label* lab = Enabled<Label>(o)) {
      Color c = lab->color;
      c.a *= n.alpha;
      int px = std::max(1, static_cast<int>(std::lround(lab->fontSize * scale)));
      std::string shown = lab->text;
      if (lab->fit == TextFit::ShrinkThenCut && !lab->text.empty()) {
        TextRenderer& text = renderer.text();
        const bool bold = lab->bold;
        const int minPx = std::max(1, static_cast<int>(std::lround(px * std::clamp(lab->minFontScale, 0.1f, 1.f))));
        FittedText fitted = FitText(lab->text, px, minPx, r.w, [&text, bold](const std::string& t, int size) {
          return text.Measure(t, size, bold).x;
        });
        shown = std::move(fitted.text);
        px = fitted.pixelSize;
      }
      if (lab->outline.a > 0) {
        Color o = lab->outline;
        o.a *= n.alpha;
        const float d = std::max(1.f, std::round(px / 16.f));
        for (Vec2 step :
             {Vec2{-d, -d}, Vec2{d, -d}, Vec2{-d, d}, Vec2{d, d}, Vec2{0, -d}, Vec2{0, d}, Vec2{-d, 0}, Vec2{d, 0}})
          renderer.text().Draw({r.x + step.x, r.y + step.y, r.w, r.h}, shown, px, o, PlacementOf(lab->align),
                               lab->bold);
      }
      renderer.text().Draw(r, shown, px, c, PlacementOf(lab->align), lab->bold);
    }
  }
}

UIRect* UIModule::HitTest(Vec2 p) const {
  std::vector<Node> nodes;
  Collect(nodes);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const GameObject* o = it->rect->gameObject();
    const Image* img = Enabled<Image>(o);
    const Label* lab = Enabled<Label>(o);
    bool catches = Enabled<Button>(o) || (img && img->raycastTarget) || (lab && lab->raycastTarget);
    if (catches && it->rect->ScreenRect().Contains(p)) return it->rect;
  }
  return nullptr;
}

// The tap goes to the nearest button at or above the element hit, as a label on
// a button passes its tap to the button.
Button* UIModule::ButtonAt(Vec2 p) const {
  UIRect* hit = HitTest(p);
  for (GameObject* o = hit ? hit->gameObject() : nullptr; o; o = o->parent())
    if (Button* b = Enabled<Button>(o)) return b->interactable ? b : nullptr;
  return nullptr;
}

bool UIModule::CenterOf(const std::string& name, Vec2* centre) const {
  World* w = World::CurrentOrNull();
  GameObject* o = w ? w->Find(name) : nullptr;
  UIRect* r = o ? o->GetComponent<UIRect>() : nullptr;
  if (!r) return false;
  *centre = r->ScreenCenter();
  return true;
}

// A finger that comes up where it went down has tapped what it pressed, though
// the button slid from under it meanwhile (a menu easing in: on a slow phone it
// moves further than a button's half height during one tap). Only where nothing
// but the button's own panel is hit now: never through an overlay that has
// opened over it, never onto another button.
bool UIModule::StillOnItsTap(const Button& pressed, Vec2 down, Vec2 up) const {
  const float slop = kTapSlop * static_cast<float>(std::min(Screen::width(), Screen::height()));
  if ((up - down).Length() > slop) return false;
  UIRect* hit = HitTest(up);
  if (!hit) return true;
  for (const GameObject* o = pressed.gameObject()->parent(); o; o = o->parent())
    if (o == hit->gameObject()) return true;
  return false;
}

void UIModule::BeginFrame() {
  InputModule* in = World::Current().GetModule<InputModule>();
  if (!in) return;
  // A copy: a click may run game code that feeds the input module.
  std::vector<PointerEvent> events = in->events();
  for (const PointerEvent& e : events) {
    if (e.button != 0) continue;
    if (e.kind == PointerEvent::Kind::Down) {
      pressed_ = ButtonAt(e.position);
      pressedAt_ = e.position;
    } else if (e.kind == PointerEvent::Kind::Up) {
      Button* b = ButtonAt(e.position);
      Button* was = pressed_.get();
      pressed_.Reset();
      if (b && b == was)
        b->Click();
      else if (!b && was && was->interactable && was->isActiveAndEnabled() &&
               StillOnItsTap(*was, pressedAt_, e.position))
        was->Click();
    }
  }
}

}  // namespace eng
