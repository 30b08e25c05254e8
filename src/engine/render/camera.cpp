#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/view.h"

namespace eng {
namespace {
struct MainCache {
  Ref<Camera> camera;  // a link, so a destroyed camera simply reads empty
};
}  // namespace

Camera* Camera::main() {
  World* w = World::CurrentOrNull();
  if (!w) return nullptr;
  Ref<Camera>& cached = PerWorld(*w, MainCache{}).camera;
  if (Camera* c = cached.get(); c && c->isActiveAndEnabled()) return c;
  cached.Reset();
  for (GameObject* o : w->Objects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    if (Camera* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled()) {
      cached = c;
      return c;
    }
  }
  return nullptr;
}

Rect Camera::Viewport() const { return LetterboxViewport(); }

Rect Camera::DrawArea() const {
  return {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

float Camera::PixelsPerUnit() const {
  float half = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
  return Viewport().h / (2.f * half);
}

// The camera looks from its object's position; it does not turn.
Vec2 Camera::WorldToScreen(Vec2 world) const {
  Rect vp = Viewport();
  Vec2 eye = gameObject() ? gameObject()->position().xy() : Vec2{};
  float ppu = PixelsPerUnit();
  return {vp.x + vp.w * 0.5f + (world.x - eye.x) * ppu, vp.y + vp.h * 0.5f - (world.y - eye.y) * ppu};
}

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
  Rect vp = Viewport();
  Vec2 eye = gameObject() ? gameObject()->position().xy() : Vec2{};
  float ppu = PixelsPerUnit();
  return {eye.x + (screen.x - vp.x - vp.w * 0.5f) / ppu, eye.y - (screen.y - vp.y - vp.h * 0.5f) / ppu};
}

}  // namespace eng
