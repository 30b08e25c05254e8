#include "engine/ui/ui_module.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_module.h"
#include "engine/ui/canvas.h"

namespace eng {
namespace {

int OrderOf(const GameObject* o) {
  const UIRect* r = o->GetComponent<UIRect>();
  return r ? r->sortingOrder : 0;
}

bool Live(const GameObject* o) { return o->activeInHierarchy() && !o->destroyPending(); }

template <class T>
T* Enabled(const GameObject* o) {
  T* c = o->GetComponent<T>();
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

std::vector<GameObject*> SortedChildren(const GameObject* o) {
  std::vector<GameObject*> kids(o->children().begin(), o->children().end());
  std::stable_sort(kids.begin(), kids.end(), [](GameObject* a, GameObject* b) { return OrderOf(a) < OrderOf(b); });
  return kids;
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

void UIModule::CollectFrom(GameObject* o, float alpha, std::vector<Node>& out) const {
  if (!Live(o)) return;
  if (UIRect* r = Enabled<UIRect>(o)) {
    alpha *= r->alpha;
    out.push_back({r, alpha});
  }
  for (GameObject* child : SortedChildren(o)) CollectFrom(child, alpha, out);
}

void UIModule::Collect(std::vector<Node>& out) const {
  World* w = World::CurrentOrNull();
  if (!w) return;
  std::vector<GameObject*> roots;
  for (GameObject* o : w->Objects())
    if (!o->parent() && Live(o)) roots.push_back(o);
  std::stable_sort(roots.begin(), roots.end(), [](GameObject* a, GameObject* b) { return OrderOf(a) < OrderOf(b); });
  for (GameObject* r : roots) CollectFrom(r, 1.f, out);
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
      if (img->sprite) renderer.DrawSprite(img->sprite, r, c);
      else renderer.FillRect(r, c);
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
        for (Vec2 step : {Vec2{-d, -d}, Vec2{d, -d}, Vec2{-d, d}, Vec2{d, d}, Vec2{0, -d}, Vec2{0, d}, Vec2{-d, 0},
                          Vec2{d, 0}})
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

void UIModule::BeginFrame() {
  InputModule* in = World::Current().GetModule<InputModule>();
  if (!in) return;
  // A copy: a click may run game code that feeds the input module.
  std::vector<PointerEvent> events = in->events();
  for (const PointerEvent& e : events) {
    if (e.button != 0) continue;
    if (e.kind == PointerEvent::Kind::Down) {
      pressed_ = ButtonAt(e.position);
    } else if (e.kind == PointerEvent::Kind::Up) {
      Button* b = ButtonAt(e.position);
      Button* was = pressed_.get();
      pressed_.Reset();
      if (b && b == was) b->Click();
    }
  }
}

}  // namespace eng
