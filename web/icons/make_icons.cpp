// Paints the web app's icons with the game's own procedural art: the dusk moor
// behind the hooded archer's head, a drawn bow and an arrow nocked across it.
//   tallow_icons OUT_DIR       writes icon-192.png, icon-512.png, icon-maskable-512.png
// Drawn headless through the engine's renderer, like a screenshot of a tiny scene.
#include <cstdio>
#include <string>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"
#include "scenes/art.h"

namespace {

using eng::GameObject;
using eng::Vec2;

void Picture(eng::World& w, const char* name, const eng::Sprite& sprite, Vec2 at, Vec2 size, float deg, int order) {
  GameObject* o = w.CreateObject(name);
  o->SetPosition({at, 0});
  o->SetRotation(deg);
  auto* sr = o->AddComponent<eng::SpriteRenderer>();
  sr->sprite = sprite;
  sr->size = size;
  sr->sortingOrder = order;
}

// The icon scene in a 2x2 square of world units around the origin. `inset` shrinks
// the motif toward the centre for a maskable icon (the launcher may cut a circle).
void Build(eng::World& w, float inset) {
  const scenes::ArtSet& art = scenes::Art();
  GameObject* cam = w.CreateObject("Main Camera");
  cam->SetPosition({0, 0, -10});
  cam->AddComponent<eng::Camera>()->orthographicSize = 1;
  Picture(w, "sky", art.backgrounds[0], {0.55f, -0.05f}, {3.9f, 2.2f}, 0, 0);
  const float s = inset;
  Picture(w, "head", art.player.head, {-0.38f * s, 0.28f * s}, {0.78f * s, 0.78f * s}, 0, 2);
  Picture(w, "bow", art.bow, {0.3f * s, -0.05f * s}, {0.5f * s, 1.6f * s}, -20, 3);
  // The arrow lies along x, its head toward -x: turn it to fly up and right.
  const float deg = 200;
  Picture(w, "shaft", art.shaft, {0.1f * s, -0.12f * s}, {1.45f * s, 0.09f * s}, deg, 4);
  Picture(w, "point", art.headPlain, {0.78f * s, 0.13f * s}, {0.26f * s, 0.26f * s}, deg, 5);
  Picture(w, "tail", art.tail, {-0.55f * s, -0.36f * s}, {0.3f * s, 0.22f * s}, deg, 5);
}

bool Paint(const std::string& path, int size, float inset) {
  eng::World world;
  eng::RenderOptions ro;
  ro.headless = true;
  ro.width = size * 16 / 9 + 1;  // the camera's view is 16:9; the icon is its middle square
  ro.height = size;
  auto& render = world.GetOrCreateModule<eng::RenderModule>(ro);
  std::string why;
  if (!render.Start(&why)) {
    std::fprintf(stderr, "tallow_icons: cannot draw: %s\n", why.c_str());
    return false;
  }
  Build(world, inset);
  world.Frame(1.f / 60);
  eng::FramePixels frame = render.CaptureNow();
  if (frame.height < size || frame.width < size) {
    std::fprintf(stderr, "tallow_icons: the frame came out %dx%d\n", frame.width, frame.height);
    return false;
  }
  eng::FramePixels icon;
  icon.width = icon.height = size;
  icon.rgba.resize(static_cast<size_t>(size) * size * 4);
  const int x0 = (frame.width - size) / 2, y0 = (frame.height - size) / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const eng::FramePixels::Rgba p = frame.At(x0 + x, y0 + y);
      uint8_t* out = &icon.rgba[(static_cast<size_t>(y) * size + x) * 4];
      out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = 255;
    }
  if (!icon.SavePng(path, &why)) {
    std::fprintf(stderr, "tallow_icons: %s\n", why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tallow_icons OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = Paint(dir + "/icon-192.png", 192, 1.f) && Paint(dir + "/icon-512.png", 512, 1.f) &&
                  Paint(dir + "/icon-maskable-512.png", 512, 0.78f);
  return ok ? 0 : 1;
}
