#include "engine/ui/ui.h"

#include <algorithm>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace eng {

namespace {
struct UIRects {
  std::vector<Handle> handles;
};
std::vector<Handle>& ListOf(World& w) { return PerWorld(w, UIRects{}).handles; }
}  // namespace

void UIRect::OnActivated() {
  if (GameObject* o = gameObject()) {
    std::vector<Handle>& list = ListOf(o->world());
    if (std::find(list.begin(), list.end(), handle()) == list.end()) list.push_back(handle());
  }
}
void UIRect::OnDeactivated() {
  if (GameObject* o = gameObject()) std::erase(ListOf(o->world()), handle());
}
void UIRect::OnDestroyed() { OnDeactivated(); }
const std::vector<Handle>& UIRect::Listed(World& world) { return ListOf(world); }

Rect UIRect::ReferenceRect() const {
  Vec2 canvas = CanvasSize();
  Rect parent{0, 0, canvas.x, canvas.y};
  for (const GameObject* p = gameObject() ? gameObject()->parent() : nullptr; p; p = p->parent()) {
    if (const UIRect* r = p->GetComponent<UIRect>()) {
      parent = r->ReferenceRect();
      break;
    }
  }
  if (stretch) {
    Rect r = parent;
    if (safeArea) {
      const Screen::Insets in = Screen::insets();
      const float s = CanvasScale();
      const float left = in.left / s, right = in.right / s, top = in.top / s, bottom = in.bottom / s;
      r = {parent.x + left, parent.y + bottom, std::max(parent.w - left - right, 1.f),
           std::max(parent.h - top - bottom, 1.f)};
    }
    if (maxSize.x > 0 && r.w > maxSize.x) r.x += (r.w - maxSize.x) / 2, r.w = maxSize.x;
    if (maxSize.y > 0 && r.h > maxSize.y) r.y += (r.h - maxSize.y) / 2, r.h = maxSize.y;
    return r;
  }
  Vec2 at{parent.x + anchor.x * parent.w + anchoredPosition.x, parent.y + anchor.y * parent.h + anchoredPosition.y};
  return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
}

Rect UIRect::ScreenRect() const {
  Rect r = ReferenceRect();
  float s = CanvasScale();
  float canvasH = CanvasSize().y;
  return {r.x * s, (canvasH - r.y - r.h) * s, r.w * s, r.h * s};
}

Vec2 UIRect::ScreenCenter() const {
  Rect r = ScreenRect();
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

void Button::Click() {
  if (!interactable) return;
  ++clicks_;
  if (clickSound) PlayClip(clickSound);
  Component* target = target_.get();
  if (target && call_ && !target->destroyPending()) call_(target);
}

// Each flag pulls the rectangle and its alpha toward the flag's pose, easing on
// scaled time (a paused game holds its animations).
void Animator::OnFrame() {
  UIRect* rect = gameObject()->GetComponent<UIRect>();
  if (!rect) return;
  for (const Tween& t : tweens) {
    bool on = GetBool(t.flag);
    float k = Clamp01(t.speed * Time::delta());
    rect->anchoredPosition = Lerp(rect->anchoredPosition, on ? t.onPosition : t.offPosition, k);
    rect->alpha = Lerp(rect->alpha, on ? t.onAlpha : t.offAlpha, k);
  }
}

}  // namespace eng

namespace eng {

FittedText FitText(const std::string& text, int pixelSize, int minPixelSize, float width,
                   const std::function<float(const std::string&, int)>& measure) {
  FittedText out{text, pixelSize};
  if (text.empty() || width <= 0 || measure(text, pixelSize) <= width) return out;
  minPixelSize = std::clamp(minPixelSize, 1, pixelSize);
  // Text grows about in proportion to its size: try the size that should fit,
  // then step down until it does or the floor is reached.
  const float full = measure(text, pixelSize);
  int size = std::max(minPixelSize, static_cast<int>(static_cast<float>(pixelSize) * width / full));
  while (size > minPixelSize && measure(text, size) > width) --size;
  out.pixelSize = size;
  if (measure(text, size) <= width) return out;
  // Still too wide at the floor: keep the longest start (whole characters) that
  // fits with the ellipsis.
  std::vector<size_t> cuts;  // byte offsets where a character begins
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  const std::string ellipsis = "\u2026";
  size_t lo = 0, hi = cuts.size();  // characters kept: lo fits (0 always does, as far as it can)
  while (lo + 1 < hi) {
    const size_t mid = (lo + hi) / 2;
    if (measure(text.substr(0, cuts[mid]) + ellipsis, size) <= width)
      lo = mid;
    else
      hi = mid;
  }
  std::string kept = text.substr(0, lo < cuts.size() ? cuts[lo] : text.size());
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  out.text = kept + ellipsis;
  return out;
}

}  // namespace eng
