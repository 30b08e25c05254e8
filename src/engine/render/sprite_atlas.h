#pragma once
// Procedural sprites painted into a few large textures. A frame of sprites from
// one page is drawn without switching textures, which is what a GPU (and Mesa's
// llvmpipe above all) charges for: 200 sprites over 16 separate textures cost about
// five times as much as the same sprites from one page.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/sprite.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

struct AtlasSlot {
  SDL_Texture* texture = nullptr;  // nullptr: the sprite could not be painted
  int x = 0, y = 0, w = 0, h = 0;  // the sprite's pixels in the texture
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class SpriteAtlas {
 public:
  static constexpr int kPadding = 2;  // edge pixels repeated around each sprite

  SpriteAtlas() = default;
  ~SpriteAtlas() { Clear(); }
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  void SetRenderer(SDL_Renderer* renderer);  // clears what was painted for another
  // The sprite's place, painted on first use.
  const AtlasSlot& Get(const Sprite& sprite);
  void Clear();
  // Forgets sprites nobody else holds (their space is reused only after a Clear).
  void Prune();
  size_t pageCount() const { return pages_.size(); }
  size_t spriteCount() const { return slots_.size(); }

 private:
  struct Shelf {
    int y, height, used;
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool own = false;  // a sprite too big to share: the page is the sprite
    std::vector<Shelf> shelves;
    int top = 0;  // first free row below the shelves
  };
  struct Entry {
    Sprite keep;  // holds the sprite so its address cannot be reused while cached
    AtlasSlot slot;
  };
  bool Place(int w, int h, int* page, int* x, int* y);
  int NewPage(int width, int height, bool own);

  SDL_Renderer* renderer_ = nullptr;
  int pageSize_ = 2048;
  size_t maxPages_ = 8;  // beyond this everything is painted afresh
  std::vector<Page> pages_;
  std::unordered_map<const SpriteData*, Entry> slots_;
};

}  // namespace eng
