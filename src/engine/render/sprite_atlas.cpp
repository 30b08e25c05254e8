/*
 * Paints each sprite once into a texture page and answers later requests from a map keyed by the
 * sprite's address. Get is the way in: on a miss it runs the painter, pads the picture, has Place
 * find shelf space or NewPage give a large picture its own texture, then uploads and remembers the
 * slot. SetRenderer must come first, since without a renderer Get returns an empty slot. Pages and
 * slots are dropped together by Clear, which Place also calls when the atlas is full, so a texture
 * pointer must not be kept across a later Get.
 */
#include "engine/render/sprite_atlas.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace eng {
namespace {

// The sprite's pixels with their edge rows and columns repeated `pad` times
// outward, so linear filtering at the border never reads a neighbour.
std::vector<uint8_t> Padded(const std::vector<uint8_t>& px, int w, int h, int pad) {
  const int pw = w + 2 * pad, ph = h + 2 * pad;
  std::vector<uint8_t> out(static_cast<size_t>(pw) * ph * 4);
  for (int y = 0; y < ph; ++y) {
    // With pad 2 and h 16, output rows 0 and 1 clamp to source row 0, and rows 18 and 19 to row
    // 15.
    int sy = std::clamp(y - pad, 0, h - 1);
    for (int x = 0; x < pw; ++x) {
      int sx = std::clamp(x - pad, 0, w - 1);
      std::memcpy(&out[(static_cast<size_t>(y) * pw + x) * 4], &px[(static_cast<size_t>(sy) * w + sx) * 4], 4);
    }
  }
  return out;
}

}  // namespace

void SpriteAtlas::SetRenderer(SDL_Renderer* renderer) {
  // The old textures belong to the previous renderer, so this must run while that renderer still
  // exists.
  Clear();
  renderer_ = renderer;
  SDL_RendererInfo info;
  pageSize_ = 2048;
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0)
    pageSize_ =
        std::min({pageSize_, info.max_texture_width, info.max_texture_height > 0 ? info.max_texture_height : 2048});
}

void SpriteAtlas::Clear() {
  for (Page& p : pages_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  pages_.clear();
  slots_.clear();
}

void SpriteAtlas::Prune() {
  // A count of 1 is the entry's own reference: nobody outside can ask for the sprite again.
  std::erase_if(slots_, [](const auto& kv) { return kv.second.keep.use_count() <= 1; });
}

// Returns an index into pages_, or -1 on failure; unlike a Page pointer, it stays good when the
// vector grows.
int SpriteAtlas::NewPage(int width, int height, bool own) {
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) return -1;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // A page of its own needs no clearing, because the padded picture covers all of it.
  if (!own) {  // a page starts clear, not with whatever the driver had
    std::vector<uint8_t> zero(static_cast<size_t>(width) * height * 4, 0);
    SDL_UpdateTexture(t, nullptr, zero.data(), width * 4);
  }
  Page p;
  p.texture = t;
  p.width = width;
  p.height = height;
  p.own = own;
  pages_.push_back(std::move(p));
  return static_cast<int>(pages_.size()) - 1;
}

// Shelf packing: the lowest shelf that fits, else a new shelf, else a new page.
bool SpriteAtlas::Place(int w, int h, int* page, int* x, int* y) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    if (p.own) continue;
    Shelf* best = nullptr;
    for (Shelf& s : p.shelves)
      if (s.height >= h && p.width - s.used >= w && (!best || s.height < best->height)) best = &s;
    if (!best && p.height - p.top >= h) {
      // The shelf is exactly as tall as its first picture, so only pictures of that height or less
      // can join it. `best` is taken after the push, which may move the shelves.
      p.shelves.push_back({p.top, h, 0});
      p.top += h;
      best = &p.shelves.back();
    }
    if (best) {
      *page = static_cast<int>(i);
      *x = best->used;
      *y = best->y;
      best->used += w;
      return true;
    }
  }
  if (pages_.size() >= maxPages_) {
    Log("Render: the sprite atlas is full; painting every sprite afresh.");
    Clear();
  }
  int n = NewPage(pageSize_, pageSize_, false);
  if (n < 0) return false;
  // Goes one level deep only: Get sends sizes of at most half a page, which a fresh page can hold.
  return Place(w, h, page, x, y);
}

const AtlasSlot& SpriteAtlas::Get(const Sprite& sprite) {
  static const AtlasSlot kNone{};
  if (!sprite || !renderer_) return kNone;
  if (auto it = slots_.find(sprite.get()); it != slots_.end()) return it->second.slot;

  // The painter gets the clamped size, which is also the buffer's, so a width of 0 paints one
  // column.
  const int w = std::clamp(sprite->width, 1, 4096), h = std::clamp(sprite->height, 1, 4096);
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);  // no painter: plain white
  if (sprite->paint) sprite->paint(px.data(), w, h);
  const int pad = kPadding, pw = w + 2 * pad, ph = h + 2 * pad;
  AtlasSlot slot;
  int page = -1, x = 0, y = 0;
  // On a 2048 page the limit is 1024, padding included, so a sprite 1020 wide still shares and one
  // of 1021 does not.
  if (pw > pageSize_ / 2 || ph > pageSize_ / 2) {
    page = NewPage(pw, ph, true);
  } else if (!Place(pw, ph, &page, &x, &y)) {
    page = -1;
  }
  if (page >= 0) {
    const Page& p = pages_[page];
    std::vector<uint8_t> padded = Padded(px, w, h, pad);
    SDL_Rect dst{x, y, pw, ph};
    SDL_UpdateTexture(p.texture, &dst, padded.data(), pw * 4);
    slot.texture = p.texture;
    // The slot leaves the padding out: a 16-pixel sprite placed at x = 40 has slot.x 42, u0
    // 42/2048 and u1 58/2048.
    slot.x = x + pad;
    slot.y = y + pad;
    slot.w = w;
    slot.h = h;
    slot.u0 = static_cast<float>(slot.x) / p.width;
    slot.v0 = static_cast<float>(slot.y) / p.height;
    slot.u1 = static_cast<float>(slot.x + w) / p.width;
    slot.v1 = static_cast<float>(slot.y + h) / p.height;
  } else {
    Log("Render: no texture for sprite \"" + sprite->name + "\": " + SDL_GetError());
  }
  // A failure is remembered, not retried every frame.
  return slots_.emplace(sprite.get(), Entry{sprite, slot}).first->second.slot;
}

}  // namespace eng
