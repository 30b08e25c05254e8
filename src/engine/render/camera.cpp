/*
 * Finds a world's active camera and converts between world units, reference points and screen
 * pixels. Every conversion goes through Viewport, which scales and shifts the letterboxed view for
 * zoom and focus, so drawing positions and touches agree. World y points up and screen y down,
 * hence the flipped signs on y.
 */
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
  // The cached camera stays the answer while it is active and enabled, even if another one earlier
  // in the object list becomes active; only its loss starts a new search.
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

Rect Camera::Viewport() const {
  const Rect fit = LetterboxViewport();
  if (zoom == 1 && focus.x == 0 && focus.y == 0) return fit;
  const float z = zoom > 1e-3f ? zoom : 1e-3f;
  const float w = fit.w * z, h = fit.h * z;
  // With a 1280x720 fit, zoom 2 and orthographicSize 10, h is 1440 and ppu is 72. A focus.x of 1
  // moves the view's centre to 640 - 72 = 568, so the point one unit right of the camera lands at
  // 640, mid-screen.
  const float ppu = h / (2.f * (orthographicSize > 1e-6f ? orthographicSize : 1e-6f));
  // The camera's position sits at the view's centre; the focus at the screen's.
  const float cx = static_cast<float>(Screen::width()) * 0.5f - focus.x * ppu;
  const float cy = static_cast<float>(Screen::height()) * 0.5f + focus.y * ppu;
  return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

Vec2 Camera::ReferenceToScreen(Vec2 ref) const {
  const Rect vp = Viewport();
  return {vp.x + ref.x * vp.w / kReferenceWidth, vp.y + ref.y * vp.h / kReferenceHeight};
}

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

// The exact inverse of WorldToScreen: undo the view's centre, divide by the same scale, then add
// the eye.
Vec2 Camera::ScreenToWorld(Vec2 screen) const {
  Rect vp = Viewport();
  Vec2 eye = gameObject() ? gameObject()->position().xy() : Vec2{};
  float ppu = PixelsPerUnit();
  return {eye.x + (screen.x - vp.x - vp.w * 0.5f) / ppu, eye.y - (screen.y - vp.y - vp.h * 0.5f) / ppu};
}

}  // namespace eng
