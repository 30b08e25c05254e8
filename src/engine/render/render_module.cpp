// The render module: the frame's drawing order (world pass, screen passes, GUI
// pass), presenting and pacing, and the drawing calls screen passes use. The
// device and window are in render_device.cpp, screenshots in frame_capture.cpp,
// the world pass in world_pass.cpp.
#include "engine/render/render_module.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/platform.h"
#include "engine/render/render_sdl.h"

namespace eng {

using render_sdl::Tint;
using render_sdl::ToSdl;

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

// --- frame --------------------------------------------------------------------------

void RenderModule::BeginFrame() { RefreshPixelSize(); }

void RenderModule::HoldPicture(float seconds) { holdLeft_ = std::max(holdLeft_, std::min(seconds, 1.f)); }

void RenderModule::Render() {
  const bool shot = !pendingShot_.empty();
  if (holdLeft_ > 0 && !shot) {  // a screenshot asked for is still taken
    World* w = World::CurrentOrNull();
    holdLeft_ -= w ? w->time().unscaledDeltaTime : holdLeft_;
    ++framesHeld_;
    if (!options_.headless && w && !platform::HostPacesFrames()) pacer_.Wait(w->time().targetFrameRate);
    return;
  }
  if (options_.headless && !shot) return;  // nobody would see it
  if (!EnsureOpen()) {
    pendingShot_.clear();  // the reason is in lastScreenshotError()
    return;
  }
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

void RenderModule::RenderNow() {
  if (!EnsureOpen()) return;
  DrawFrame();
  if (window_ && !options_.headless) SDL_RenderPresent(renderer_);
}

void RenderModule::DrawFrame() {
  stats_ = {};
  RefreshPixelSize();
  SDL_Texture* stage = Stage();
  if (stage) SDL_SetRenderTarget(renderer_, stage);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // where no camera draws
  SDL_RenderClear(renderer_);
  World* world = World::CurrentOrNull();
  if (world)
    if (Camera* cam = Camera::main()) DrawWorld(*world, *cam);
  for (ScreenPass* p : passes_) p->DrawScreen(*this);
  if (world) {
    inGui_ = true;
    world->CallGui();
    inGui_ = false;
  }
  if (stage) {  // the logical screen's picture, scaled into the window with bars beside it
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const Rect b = PictureBox();
    const SDL_Rect box{static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.w), static_cast<int>(b.h)};
    SDL_RenderCopy(renderer_, stage, nullptr, &box);
  }
  text_.EndFrame();
  // Sprites nobody holds any more give their textures back now and then.
  if (++framesDrawn_ % 300 == 0) atlas_.Prune();
}

// --- drawing, for screen passes and the GUI --------------------------------------

RenderModule* RenderModule::GuiTarget() {
  World* w = World::CurrentOrNull();
  RenderModule* r = w ? w->GetModule<RenderModule>() : nullptr;
  return r && r->inGui_ ? r : nullptr;
}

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

}  // namespace eng
