// The world pass: the main camera's view of the world's drawables (sprites,
// lines, particles) by sorting order, then creation order.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.h"
#include "engine/render/render_module.h"
#include "engine/render/render_sdl.h"

namespace eng {

using render_sdl::Tint;
using render_sdl::ToSdl;

void RenderModule::DrawWorld(World& world, Camera& cam) {
  Rect vp = cam.DrawArea();
  // Alpha is forced to 1, so the camera background's own alpha has no effect.
  FillRect(vp, Color{cam.background.r, cam.background.g, cam.background.b, 1});
  SDL_Rect clip{static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(vp.y)),
                static_cast<int>(std::lround(vp.w)), static_cast<int>(std::lround(vp.h))};
  // Sprites are culled only when wholly outside the area, so the clip cuts those that straddle its
  // edge.
  SDL_RenderSetClipRect(renderer_, &clip);

  // The world's draw list, by sorting order then creation order.
  DrawList::Of(world).Sorted(drawItems_);
  // The list holds bare pointers, so no drawable may be destroyed until the loop ends.
  for (const Drawable* d : drawItems_) {
    // The casts are unchecked: kind() must match the object's real type.
    switch (d->kind()) {
      case Drawable::Kind::kSprite: DrawSpriteRenderer(cam, *static_cast<const SpriteRenderer*>(d)); break;
      case Drawable::Kind::kLine: DrawLine(cam, *static_cast<const LineRenderer*>(d)); break;
      case Drawable::Kind::kParticles: DrawParticles(cam, *static_cast<const ParticleEmitter*>(d)); break;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

// Follows the object's world pose: position, and the rotation about the pivot.
void RenderModule::DrawSpriteRenderer(const Camera& cam, const SpriteRenderer& s) {
  if (!s.sprite || s.color.a <= 0) return;
  const GameObject* o = s.gameObject();
  float ppu = cam.PixelsPerUnit();
  float w = s.size.x * ppu, h = s.size.y * ppu;
  bool fx = s.flipX, fy = s.flipY;
  // A negative size mirrors the picture, and combined with a flip the two cancel: size.x = -2 with
  // flipX draws 2 units wide, unflipped.
  if (w < 0) {
    w = -w;
    fx = !fx;
  }
  if (h < 0) {
    h = -h;
    fy = !fy;
  }
  if (w < 0.01f || h < 0.01f) return;
  Vec2 at = cam.WorldToDrawn(o->TransformPoint(s.offset));
  Rect vp = cam.DrawArea();
  // The farthest corner from such a pivot is at most the diagonal away, and w + h is never less:
  // 40 by 30 has a diagonal of 50 and a reach of 70. A pivot outside 0..1 would break this test.
  float reach = w + h;  // covers any rotation about any pivot inside the picture
  if (at.x + reach < vp.x || at.y + reach < vp.y || at.x - reach > vp.x + vp.w || at.y - reach > vp.y + vp.h) return;
  const AtlasSlot& slot = Texture(s.sprite);
  SDL_Texture* t = slot.texture;
  if (!t) return;
  SDL_Rect src{slot.x, slot.y, slot.w, slot.h};
  Vec2 pivot = s.sprite->pivot;
  // SDL mirrors the picture inside dst, so the pivot must move with it: 0.25 becomes 0.75.
  if (fx) pivot.x = 1 - pivot.x;
  if (fy) pivot.y = 1 - pivot.y;
  // The pivot counts y upward and SDL downward, so pivot.y = 0 lands on the bottom edge, at h.
  // Subtracting centre from `at` then puts the pivot exactly on the object's point.
  SDL_FPoint centre{pivot.x * w, (1 - pivot.y) * h};
  SDL_FRect dst{at.x - centre.x, at.y - centre.y, w, h};
  Tint(t, s.color);
  int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
  // SDL turns clockwise for positive angles; the minus makes a positive rotation() turn
  // anticlockwise on screen.
  SDL_RenderCopyExF(renderer_, t, &src, &dst, -o->rotation(), &centre, static_cast<SDL_RendererFlip>(flip));
  ++stats_.sprites;
}

// Each segment is a quad of the line's width; at least a pixel so thin lines show.
void RenderModule::DrawLine(const Camera& cam, const LineRenderer& l) {
  if (l.points.size() < 2 || l.color.a <= 0) return;
  // These buffers are shared with DrawParticles and refilled by each call; clearing keeps their
  // capacity, which saves allocations.
  std::vector<SDL_Vertex>& verts = verts_;
  std::vector<int>& index = index_;
  verts.clear();
  index.clear();
  SDL_Color col = ToSdl(l.color);
  float half = std::max(l.width * cam.PixelsPerUnit() * 0.5f, 0.5f);
  for (size_t i = 0; i + 1 < l.points.size(); ++i) {
    Vec2 a = cam.WorldToDrawn(l.points[i].xy()), b = cam.WorldToDrawn(l.points[i + 1].xy());
    Vec2 d = b - a;
    float len = d.Length();
    // Two equal points give no direction, and the division by len below would fail.
    if (len < 1e-4f) continue;
    // The normal is scaled to half the width: d = (10, 0) with half = 2 gives n = (0, 2), a quad 4
    // pixels thick.
    Vec2 n = Vec2{-d.y, d.x} * (half / len);
    // Taken before the four pushes, so the indices refer to this segment's own corners; the second
    // quad uses 4, 5, 6 and 4, 6, 7. Neighbouring segments share no vertices and have no join at a
    // bend.
    int base = static_cast<int>(verts.size());
    for (Vec2 p : {a + n, a - n, b - n, b + n}) verts.push_back({{p.x, p.y}, col, {0, 0}});
    for (int k : {0, 1, 2, 0, 2, 3}) index.push_back(base + k);
  }
  if (index.empty()) return;
  SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()), index.data(),
                     static_cast<int>(index.size()));
  ++stats_.lines;
}

void RenderModule::DrawParticles(const Camera& cam, const ParticleEmitter& e) {
  if (e.particles().empty()) return;
  if (!particleSprite_) particleSprite_ = Art::Circle(32);
  const AtlasSlot& slot = Texture(particleSprite_);
  SDL_Texture* t = slot.texture;
  if (!t) return;
  // An atlas page is shared, so the tint of the last sprite drawn from it may still be set.
  // Particles carry their colour in the vertices instead.
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  std::vector<SDL_Vertex>& verts = verts_;
  std::vector<int>& index = index_;
  verts.clear();
  index.clear();
  float ppu = cam.PixelsPerUnit();
  for (const auto& p : e.particles()) {
    // A particle without a life counts as at its end. With life 2 and age 0.5, k is 0.25; sizes 1
    // to 0 then give 0.75 units, and at 100 pixels per unit half is 37.5.
    float k = p.life > 0 ? p.age / p.life : 1.f;
    float half = std::max(0.5f * ppu * (e.startSize + (e.endSize - e.startSize) * Clamp01(k)), 0.5f);
    Color c{Lerp(e.startColor.r, e.endColor.r, k), Lerp(e.startColor.g, e.endColor.g, k),
            Lerp(e.startColor.b, e.endColor.b, k), Lerp(e.startColor.a, e.endColor.a, k)};
    SDL_Color col = ToSdl(c);
    // Tested after rounding to a byte, so an alpha too faint to show is dropped as well.
    if (col.a == 0) continue;
    Vec2 s = cam.WorldToDrawn(p.pos);
    int base = static_cast<int>(verts.size());
    // Geometry takes texture coordinates as fractions, hence u and v here where DrawSpriteRenderer
    // uses the slot's pixels.
    verts.push_back({{s.x - half, s.y - half}, col, {slot.u0, slot.v0}});
    verts.push_back({{s.x + half, s.y - half}, col, {slot.u1, slot.v0}});
    verts.push_back({{s.x + half, s.y + half}, col, {slot.u1, slot.v1}});
    verts.push_back({{s.x - half, s.y + half}, col, {slot.u0, slot.v1}});
    for (int k2 : {0, 1, 2, 0, 2, 3}) index.push_back(base + k2);
  }
  if (index.empty()) return;
  SDL_RenderGeometry(renderer_, t, verts.data(), static_cast<int>(verts.size()), index.data(),
                     static_cast<int>(index.size()));
  // Four vertices per particle, so the skipped ones are not counted.
  stats_.particles += static_cast<int>(verts.size() / 4);
}

}  // namespace eng
