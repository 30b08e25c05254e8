#pragma once
// Headless renderer fixtures: a world with a camera and a renderer of a chosen size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"

namespace fixture {

inline constexpr eng::Color kBackground{0.2f, 0.4f, 0.6f, 1};

// A world view 10 units high centred on the origin.
inline eng::Camera* AddCamera(eng::World& w, float orthoSize = 5) {
  eng::GameObject* o = w.CreateObject("Main Camera");
  auto* cam = o->AddComponent<eng::Camera>();
  cam->orthographicSize = orthoSize;
  cam->background = kBackground;
  return cam;
}

inline eng::SpriteRenderer* AddSprite(eng::World& w, const std::string& name, eng::Vec2 at, eng::Vec2 size,
                                      eng::Color tint, int order = 0, eng::GameObject* parent = nullptr) {
  eng::GameObject* o = w.CreateObject(name, parent);
  o->SetLocalPosition({at.x, at.y, 0});
  auto* s = o->AddComponent<eng::SpriteRenderer>();
  s->sprite = eng::Art::RoundedBox(32, 32, 0);
  s->size = size;
  s->color = tint;
  s->sortingOrder = order;
  return s;
}

// The scene both the window and the headless renderer draw: a tinted box, a
// rotated bar and a line over the background.
inline void BuildShowcase(eng::World& w) {
  AddCamera(w);
  AddSprite(w, "box", {-3, 1}, {2, 2}, {1, 0.5f, 0.25f, 1});
  eng::SpriteRenderer* bar = AddSprite(w, "bar", {3, 0}, {4, 0.6f}, {0.1f, 0.9f, 0.1f, 1});
  bar->gameObject()->SetLocalRotation(90);
  eng::GameObject* lo = w.CreateObject("line");
  auto* l = lo->AddComponent<eng::LineRenderer>();
  l->points = {{-6, -3, 0}, {6, -3, 0}};
  l->width = 0.3f;
  l->color = {1, 1, 0, 1};
}

struct Headless {
  eng::World world;
  eng::RenderModule* render = nullptr;
  explicit Headless(int w = 1280, int h = 720, bool software = false) {
    eng::RenderOptions o;
    o.headless = true;
    o.width = w;
    o.height = h;
    o.forceSoftware = software;
    render = &world.GetOrCreateModule<eng::RenderModule>(o);
    std::string why;
    EXPECT_TRUE(render->Start(&why)) << why;
  }
};

// Screen pixel of a world point through the main camera.
inline eng::FramePixels::Rgba PixelAtWorld(const eng::FramePixels& f, eng::Vec2 world) {
  eng::Vec2 s = eng::Camera::main()->WorldToScreen(world);
  return f.At(static_cast<int>(s.x), static_cast<int>(s.y));
}

inline ::testing::AssertionResult Near(eng::FramePixels::Rgba got, int r, int g, int b, int tol = 3) {
  auto ok = [&](int a, int e) { return std::abs(a - e) <= tol; };
  if (ok(got.r, r) && ok(got.g, g) && ok(got.b, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                       << ") expected (" << r << "," << g << "," << b << ") within " << tol;
}

inline int Byte(float v) { return static_cast<int>(std::lround(eng::Clamp01(v) * 255.f)); }

}  // namespace fixture
