#include "engine/render/render_module.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace eng {
namespace {

RenderModule* gGuiTarget = nullptr;

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); }
SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The stored tint is unclamped (a hit pushes red past 1); the drawn one is not.
void Tint(SDL_Texture* t, Color c) {
  SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
  SDL_SetTextureAlphaMod(t, Byte(c.a));
}

bool IsHeadlessDriver(const char* name) {
  return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                  std::strcmp(name, "evdev") == 0);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: keeps every library loaded so far (the GL driver SDL has
// just pulled in) mapped until exit. SDL unloads the driver when it closes, and
// LeakSanitizer could then not name the driver's one-time allocations for
// tests/lsan.supp to set aside.
void PinLoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) -> int {
        if (info->dlpi_name && info->dlpi_name[0]) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& n : names) dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void PinLoadedLibraries() {}
#endif

// One drawable of the world pass; `kind` picks the member that is set.
struct WorldItem {
  int order;
  int kind;  // 0 sprite, 1 line, 2 particles
  const Component* c;
};

}  // namespace

// --- frame pixels -----------------------------------------------------------------

FramePixels::Rgba FramePixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return {};
  const uint8_t* p = rgba.data() + 4 * (static_cast<size_t>(y) * width + x);
  return {p[0], p[1], p[2], p[3]};
}

bool FramePixels::SavePng(const std::string& path, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = "could not save screenshot " + path + ": " + why;
    return false;
  };
  if (empty()) return fail("nothing was drawn");
  IMG_Init(IMG_INIT_PNG);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                      width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return fail(SDL_GetError());
  SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
  if (!out) {
    SDL_FreeSurface(s);
    return fail(SDL_GetError());
  }
  int rc = IMG_SavePNG_RW(s, out, 0);
  SDL_FreeSurface(s);
  // A full disk shows only when the buffered bytes are flushed at close.
  const int closed = SDL_RWclose(out);
  if (rc != 0) return fail(IMG_GetError());
  if (closed != 0) return fail(std::string("write failed (") + SDL_GetError() + ")");
  return true;
}

// --- frame pacing -------------------------------------------------------------------

void FramePacer::Wait(int targetFrameRate) {
  if (targetFrameRate <= 0) {
    deadline_ = 0;
    return;
  }
  const uint64_t freq = SDL_GetPerformanceFrequency();
  const uint64_t period = freq / static_cast<uint64_t>(targetFrameRate);
  uint64_t now = SDL_GetPerformanceCounter();
  if (deadline_ == 0 || now >= deadline_ + period) {  // first frame, or fell behind: no catching up
    deadline_ = now + period;
    return;
  }
  if (now < deadline_) {
    uint64_t ms = (deadline_ - now) * 1000 / freq;
    if (ms >= 2) SDL_Delay(static_cast<Uint32>(ms - 1));  // vsync or the next frame absorbs the rest
  }
  deadline_ += period;
}

// --- module ----------------------------------------------------------------------------

RenderModule::RenderModule(RenderOptions options) : options_(std::move(options)) {
  options_.width = std::max(options_.width, 16);
  options_.height = std::max(options_.height, 16);
}

RenderModule::~RenderModule() { Close(); }

bool RenderModule::Start(std::string* error) {
  Close();
  std::string why;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  if (options_.headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
#if defined(__linux__)
  // With no Wayland session, asking Wayland anyway only prints libwayland's own
  // complaint before SDL moves on; a user's SDL_VIDEODRIVER still wins.
  if (!options_.headless && !std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
#endif
  if (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) imageStarted_ = true;

  if (!options_.forceSoftware) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      videoStarted_ = true;
      const char* driver = SDL_GetCurrentVideoDriver();
      if (!options_.headless && IsHeadlessDriver(driver)) {
        why = std::string("no display to open a window on (SDL chose the \"") + (driver ? driver : "?") +
              "\" video driver)";
      } else {
        OpenWindowRenderer(&why);
      }
    } else {
      why = options_.headless ? std::string("SDL video did not start: ") + SDL_GetError()
                              : std::string("no display to open a window on (SDL: ") + SDL_GetError() + ")";
    }
  }
  if (!renderer_ && options_.headless) OpenSurfaceRenderer(&why);
  if (!renderer_) {
    if (error) *error = why;
    Close();
    return false;
  }
  PinLoadedLibraries();
  atlas_.SetRenderer(renderer_);
  text_.Start(renderer_, options_.fontPath, options_.boldFontPath);
  RefreshPixelSize();
  return true;
}

bool RenderModule::OpenWindowRenderer(std::string* error) {
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  flags |= options_.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, flags);
  if (!window_) {
    *error = std::string("could not open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 180);
  Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (options_.vsync && !options_.headless) rflags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, rflags);
  if (!renderer_ && !options_.headless) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = std::string("could not create a renderer: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) backend_ = info.name;
  return true;
}

// Headless without a usable GPU path: SDL's software renderer drawing into memory.
bool RenderModule::OpenSurfaceRenderer(std::string* error) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    *error += std::string(error->empty() ? "" : "; ") + "software renderer failed: " + SDL_GetError();
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    return false;
  }
  backend_ = "software";
  return true;
}

// Teardown in reverse: what was drawn with the renderer, the renderer, its target.
void RenderModule::Close() {
  text_.Stop();
  atlas_.Clear();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoStarted_ = false;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (imageStarted_) IMG_Quit();
  imageStarted_ = false;
  backend_.clear();
}

void RenderModule::RefreshPixelSize() {
  if (!renderer_) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  pixelW_ = w;
  pixelH_ = h;
  Screen::Set(w, h);
}

void RenderModule::SetWindowSize(int width, int height) {
  options_.width = std::max(width, 16);
  options_.height = std::max(height, 16);
  if (window_) {
    SDL_SetWindowSize(window_, options_.width, options_.height);
  } else if (surface_) {  // a surface cannot grow: make a new one, and a renderer for it
    text_.Stop();
    atlas_.Clear();
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    std::string why;
    if (!OpenSurfaceRenderer(&why)) {
      Log("Render: " + why);
      return;
    }
    atlas_.SetRenderer(renderer_);
    text_.Start(renderer_, options_.fontPath, options_.boldFontPath);
  }
  RefreshPixelSize();
}

Vec2 RenderModule::WindowToPixels(Vec2 p) const {
  if (!window_) return p;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0 || pixelW_ <= 0) return p;
  return {p.x * pixelW_ / ww, p.y * pixelH_ / wh};
}

void RenderModule::BeginFrame() { RefreshPixelSize(); }

void RenderModule::Render() {
  if (!renderer_) return;
  const bool shot = !pendingShot_.empty();
  if (options_.headless && !shot) return;  // nobody would see it
  DrawFrame();
  if (shot) {
    std::string path;
    path.swap(pendingShot_);
    SavePending(path);
  }
  if (!options_.headless) {
    SDL_RenderPresent(renderer_);
    // A browser paces frames itself; sleeping here would only stall the page.
    if (World* w = World::CurrentOrNull(); w && !platform::HostPacesFrames()) pacer_.Wait(w->time().targetFrameRate);
  }
}

// --- screenshots ------------------------------------------------------------------------

void RenderModule::RequestScreenshot(const std::string& path) { pendingShot_ = path; }

void RenderModule::SavePending(const std::string& path) {
  FramePixels f = ReadPixels();
  std::string why;
  if (f.SavePng(path, &why)) {
    ++shotsSaved_;
    shotError_.clear();
  } else {
    shotError_ = why;
    Log("Render: " + why);
  }
}

bool RenderModule::SaveScreenshotNow(const std::string& path, std::string* error) {
  FramePixels f = CaptureNow();
  std::string why;
  if (!f.SavePng(path, &why)) {
    shotError_ = why;
    if (error) *error = why;
    return false;
  }
  ++shotsSaved_;
  return true;
}

void RenderModule::RenderNow() {
  if (!renderer_) return;
  DrawFrame();
  if (window_ && !options_.headless) SDL_RenderPresent(renderer_);
}

// Reading a pixel back waits until the GPU (or llvmpipe's threads) has drawn.
void RenderModule::WaitForGpu() {
  if (!renderer_) return;
  uint32_t px = 0;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
}

FramePixels RenderModule::CaptureNow() {
  if (!renderer_) return {};
  DrawFrame();
  return ReadPixels();
}

FramePixels RenderModule::ReadPixels() {
  FramePixels f;
  if (!renderer_ || pixelW_ <= 0 || pixelH_ <= 0) return f;
  f.width = pixelW_;
  f.height = pixelH_;
  f.rgba.resize(static_cast<size_t>(f.width) * f.height * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, f.rgba.data(), f.width * 4) != 0) {
    Log(std::string("Render: reading the frame back failed: ") + SDL_GetError());
    return {};
  }
  for (size_t i = 3; i < f.rgba.size(); i += 4) f.rgba[i] = 255;  // a screenshot is opaque
  return f;
}

// --- drawing ------------------------------------------------------------------------------

RenderModule* RenderModule::GuiTarget() { return gGuiTarget; }

void RenderModule::AddScreenPass(ScreenPass* pass) {
  if (pass && std::find(passes_.begin(), passes_.end(), pass) == passes_.end()) passes_.push_back(pass);
}
void RenderModule::RemoveScreenPass(ScreenPass* pass) { std::erase(passes_, pass); }

const AtlasSlot& RenderModule::Texture(const Sprite& sprite) { return atlas_.Get(sprite); }

void RenderModule::FillRect(Rect r, Color c) {
  if (!renderer_ || c.a <= 0) return;
  SDL_Color s = ToSdl(c);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
  SDL_FRect f{r.x, r.y, r.w, r.h};
  SDL_RenderFillRectF(renderer_, &f);
}

void RenderModule::DrawSprite(const Sprite& sprite, Rect r, Color color, float angleDeg, bool flipX, bool flipY) {
  const AtlasSlot& slot = Texture(sprite);
  SDL_Texture* t = slot.texture;
  if (!t || color.a <= 0) return;
  Tint(t, color);
  SDL_Rect src{slot.x, slot.y, slot.w, slot.h};
  SDL_FRect dst{r.x, r.y, r.w, r.h};
  Vec2 pivot = sprite->pivot;
  SDL_FPoint centre{pivot.x * r.w, (1 - pivot.y) * r.h};
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(renderer_, t, &src, &dst, -angleDeg, &centre, static_cast<SDL_RendererFlip>(flip));
}

void RenderModule::DrawFrame() {
  stats_ = {};
  RefreshPixelSize();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // where no camera draws
  SDL_RenderClear(renderer_);
  World* world = World::CurrentOrNull();
  if (Camera* cam = Camera::main()) DrawWorld(*cam);
  for (ScreenPass* p : passes_) p->DrawScreen(*this);
  if (world) {
    gGuiTarget = this;
    world->CallGui();
    gGuiTarget = nullptr;
  }
  text_.EndFrame();
  // Sprites nobody holds any more give their textures back now and then.
  if (++framesDrawn_ % 300 == 0) atlas_.Prune();
}

void RenderModule::DrawWorld(Camera& cam) {
  Rect vp = cam.DrawArea();
  FillRect(vp, Color{cam.background.r, cam.background.g, cam.background.b, 1});
  SDL_Rect clip{static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(vp.y)),
                static_cast<int>(std::lround(vp.w)), static_cast<int>(std::lround(vp.h))};
  SDL_RenderSetClipRect(renderer_, &clip);

  // Objects in creation order, components in their order: stable sorting by
  // sorting order then keeps creation order among equals.
  static thread_local std::vector<WorldItem> items;
  items.clear();
  for (GameObject* o : World::Current().Objects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (auto& c : o->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) items.push_back({s->sortingOrder, 0, s});
      else if (auto* l = dynamic_cast<const LineRenderer*>(c.get())) items.push_back({l->sortingOrder, 1, l});
      else if (auto* p = dynamic_cast<const ParticleEmitter*>(c.get())) items.push_back({p->sortingOrder, 2, p});
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; });
  for (const WorldItem& it : items) {
    switch (it.kind) {
      case 0: DrawSpriteRenderer(cam, *static_cast<const SpriteRenderer*>(it.c)); break;
      case 1: DrawLine(cam, *static_cast<const LineRenderer*>(it.c)); break;
      default: DrawParticles(cam, *static_cast<const ParticleEmitter*>(it.c)); break;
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
  if (w < 0) { w = -w; fx = !fx; }
  if (h < 0) { h = -h; fy = !fy; }
  if (w < 0.01f || h < 0.01f) return;
  Vec2 at = cam.WorldToDrawn(o->TransformPoint(s.offset));
  Rect vp = cam.DrawArea();
  float reach = w + h;  // covers any rotation about any pivot inside the picture
  if (at.x + reach < vp.x || at.y + reach < vp.y || at.x - reach > vp.x + vp.w || at.y - reach > vp.y + vp.h) return;
  const AtlasSlot& slot = Texture(s.sprite);
  SDL_Texture* t = slot.texture;
  if (!t) return;
  SDL_Rect src{slot.x, slot.y, slot.w, slot.h};
  Vec2 pivot = s.sprite->pivot;
  if (fx) pivot.x = 1 - pivot.x;
  if (fy) pivot.y = 1 - pivot.y;
  SDL_FPoint centre{pivot.x * w, (1 - pivot.y) * h};
  SDL_FRect dst{at.x - centre.x, at.y - centre.y, w, h};
  Tint(t, s.color);
  int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(renderer_, t, &src, &dst, -o->rotation(), &centre, static_cast<SDL_RendererFlip>(flip));
  ++stats_.sprites;
}

// Each segment is a quad of the line's width; at least a pixel so thin lines show.
void RenderModule::DrawLine(const Camera& cam, const LineRenderer& l) {
  if (l.points.size() < 2 || l.color.a <= 0) return;
  static thread_local std::vector<SDL_Vertex> verts;
  static thread_local std::vector<int> index;
  verts.clear();
  index.clear();
  SDL_Color col = ToSdl(l.color);
  float half = std::max(l.width * cam.PixelsPerUnit() * 0.5f, 0.5f);
  for (size_t i = 0; i + 1 < l.points.size(); ++i) {
    Vec2 a = cam.WorldToDrawn(l.points[i].xy()), b = cam.WorldToDrawn(l.points[i + 1].xy());
    Vec2 d = b - a;
    float len = d.Length();
    if (len < 1e-4f) continue;
    Vec2 n = Vec2{-d.y, d.x} * (half / len);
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
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, 255);
  static thread_local std::vector<SDL_Vertex> verts;
  static thread_local std::vector<int> index;
  verts.clear();
  index.clear();
  float ppu = cam.PixelsPerUnit();
  for (const auto& p : e.particles()) {
    float k = p.life > 0 ? p.age / p.life : 1.f;
    float half = std::max(0.5f * ppu * (e.startSize + (e.endSize - e.startSize) * Clamp01(k)), 0.5f);
    Color c{Lerp(e.startColor.r, e.endColor.r, k), Lerp(e.startColor.g, e.endColor.g, k),
            Lerp(e.startColor.b, e.endColor.b, k), Lerp(e.startColor.a, e.endColor.a, k)};
    SDL_Color col = ToSdl(c);
    if (col.a == 0) continue;
    Vec2 s = cam.WorldToDrawn(p.pos);
    int base = static_cast<int>(verts.size());
    verts.push_back({{s.x - half, s.y - half}, col, {slot.u0, slot.v0}});
    verts.push_back({{s.x + half, s.y - half}, col, {slot.u1, slot.v0}});
    verts.push_back({{s.x + half, s.y + half}, col, {slot.u1, slot.v1}});
    verts.push_back({{s.x - half, s.y + half}, col, {slot.u0, slot.v1}});
    for (int k2 : {0, 1, 2, 0, 2, 3}) index.push_back(base + k2);
  }
  if (index.empty()) return;
  SDL_RenderGeometry(renderer_, t, verts.data(), static_cast<int>(verts.size()), index.data(),
                     static_cast<int>(index.size()));
  stats_.particles += static_cast<int>(verts.size() / 4);
}

}  // namespace eng
