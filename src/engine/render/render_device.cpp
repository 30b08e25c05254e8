// The renderer's device and window: SDL video, the window (or the offscreen one
// when headless), the SDL renderer and its software fallback, the pixel size.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/platform/platform.h"
#include "engine/render/render_module.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace eng {
namespace {

bool IsHeadlessDriver(const char* name) {
  return name &&
         (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0);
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
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& n : names) dlopen(n.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void PinLoadedLibraries() {}
#endif

}  // namespace

RenderModule::RenderModule(RenderOptions options) : options_(std::move(options)) {
  options_.width = std::max(options_.width, 16);
  options_.height = std::max(options_.height, 16);
}

RenderModule::~RenderModule() { Close(); }

// Headless, nothing is opened until a frame is to be drawn (a screenshot, a
// capture): a run that saves no picture never starts SDL's video or a GL driver,
// which is most of a headless run's start-up time and memory.
bool RenderModule::Start(std::string* error) {
  Close();
  started_ = true;
  if (!options_.headless) return Open(error);
  pixelW_ = options_.width;
  pixelH_ = options_.height;
  SetScreen();
  return true;
}

void RenderModule::SetScreen() {
  if (logical())
    Screen::Set(options_.logicalWidth, options_.logicalHeight);
  else
    Screen::Set(pixelW_, pixelH_);
  Screen::SetInsets(platform::SafeAreaInsets());
}

Rect RenderModule::PictureBox() const {
  const float pw = static_cast<float>(pixelW_), ph = static_cast<float>(pixelH_);
  if (!logical() || pw <= 0 || ph <= 0) return {0, 0, pw, ph};
  const float lw = static_cast<float>(options_.logicalWidth), lh = static_cast<float>(options_.logicalHeight);
  const float scale = std::min(pw / lw, ph / lh);
  const float w = std::round(lw * scale), h = std::round(lh * scale);
  return {std::floor((pw - w) / 2), std::floor((ph - h) / 2), w, h};
}

SDL_Texture* RenderModule::Stage() {
  if (!logical() || !renderer_) return nullptr;
  if (!stage_) {
    stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, options_.logicalWidth,
                               options_.logicalHeight);
    if (!stage_) {
      Log(std::string("Render: no picture of the replay's screen size (") + SDL_GetError() + "); it is drawn unscaled");
      options_.logicalWidth = options_.logicalHeight = 0;
      SetScreen();
    }
  }
  return stage_;
}

void RenderModule::DropStage() {
  if (stage_) SDL_DestroyTexture(stage_);
  stage_ = nullptr;
}

RenderModule::Display RenderModule::Release() {
  Display d;
  if (!renderer_) return d;
  // What was painted with the renderer goes with this module; the renderer stays.
  text_.Stop();
  atlas_.Clear();
  DropStage();
  d = {window_, renderer_, surface_, videoStarted_, imageStarted_, backend_};
  window_ = nullptr;
  renderer_ = nullptr;
  surface_ = nullptr;
  videoStarted_ = imageStarted_ = false;
  backend_.clear();
  return d;
}

bool RenderModule::Adopt(Display display) {
  if (!display.renderer) return false;
  Close();
  started_ = openTried_ = true;
  window_ = display.window;
  renderer_ = display.renderer;
  surface_ = display.surface;
  videoStarted_ = display.videoStarted;
  imageStarted_ = display.imageStarted;
  backend_ = display.backend;
  atlas_.SetRenderer(renderer_);
  text_.Start(renderer_, options_.fontPath, options_.boldFontPath);
  RefreshPixelSize();
  return true;
}

bool RenderModule::EnsureOpen() {
  if (renderer_) return true;
  if (!started_ || openTried_) return false;
  std::string why;
  if (Open(&why)) return true;
  shotError_ = "could not open the headless renderer: " + why;
  Log("Render: " + shotError_);
  return false;
}

bool RenderModule::Open(std::string* error) {
  Close();
  openTried_ = true;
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
  DropStage();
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
  openTried_ = false;
}

void RenderModule::RefreshPixelSize() {
  if (!renderer_) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
  pixelW_ = w;
  pixelH_ = h;
  SetScreen();
}

void RenderModule::SetWindowSize(int width, int height) {
  options_.width = std::max(width, 16);
  options_.height = std::max(height, 16);
  if (!renderer_ && options_.headless) {  // not opened yet: it opens at the new size
    pixelW_ = options_.width;
    pixelH_ = options_.height;
    SetScreen();
    return;
  }
  if (window_) {
    SDL_SetWindowSize(window_, options_.width, options_.height);
  } else if (surface_) {  // a surface cannot grow: make a new one, and a renderer for it
    text_.Stop();
    atlas_.Clear();
    DropStage();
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
  return FingerToPixels({p.x / ww, p.y / wh});
}

Vec2 RenderModule::FingerToPixels(Vec2 f) const {
  if (!logical()) return {f.x * Screen::width(), f.y * Screen::height()};
  const Rect box = PictureBox();
  if (box.w <= 0 || box.h <= 0) return {f.x * Screen::width(), f.y * Screen::height()};
  return {(f.x * pixelW_ - box.x) * options_.logicalWidth / box.w,
          (f.y * pixelH_ - box.y) * options_.logicalHeight / box.h};
}

}  // namespace eng
