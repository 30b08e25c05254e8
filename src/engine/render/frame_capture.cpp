// Frame capture: screenshots (the next frame, or now), reading a frame back, PNG files.
#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.h"
#include "engine/render/render_module.h"

namespace eng {

FramePixels::Rgba FramePixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.empty()) return {};
  // Widening y first keeps the product out of int arithmetic. Rows are tightly packed: with width
  // 100, x 3 and y 2 give pixel 203, so byte 812.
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
  // The surface borrows the bytes of rgba without copying them, so rgba must stay unchanged until
  // the surface is freed.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return fail(SDL_GetError());
  SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
  if (!out) {
    SDL_FreeSurface(s);
    return fail(SDL_GetError());
  }
  // The final 0 leaves the stream open, so that the close below can report its own result.
  int rc = IMG_SavePNG_RW(s, out, 0);
  SDL_FreeSurface(s);
  // A full disk shows only when the buffered bytes are flushed at close.
  const int closed = SDL_RWclose(out);
  if (rc != 0) return fail(IMG_GetError());
  if (closed != 0) return fail(std::string("write failed (") + SDL_GetError() + ")");
  return true;
}

// Only the path is kept until Render has drawn a frame. A second request before that replaces the
// first, and an empty path counts as no request.
void RenderModule::RequestScreenshot(const std::string& path) { pendingShot_ = path; }

// Render calls this between DrawFrame and the present, because the back buffer's content is not
// dependable once presented.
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

// Reading a pixel back waits until the GPU (or llvmpipe's threads) has drawn.
void RenderModule::WaitForGpu() {
  if (!renderer_) return;
  uint32_t px = 0;
  SDL_Rect one{0, 0, 1, 1};
  // One pixel is enough, since any read must first finish the queued drawing; the pitch of 4 is
  // one RGBA pixel.
  SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
}

FramePixels RenderModule::CaptureNow() {
  // Headless, this may be what first opens the renderer. On failure the empty frame makes SavePng
  // return false.
  if (!EnsureOpen()) return {};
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

}  // namespace eng
