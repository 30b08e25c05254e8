#pragma once
// Text through SDL_ttf with DejaVu Sans. Each distinct string is rasterised once
// in white and kept while it is in use; colour is a texture modulation.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/math.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace eng {

// Debian's fonts-dejavu-core puts them here.
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Where text sits in its rectangle: 0 left / top, 0.5 centre, 1 right / bottom.
struct TextPlacement {
  float x = 0, y = 0;
};

class TextRenderer {
 public:
  TextRenderer() = default;
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Starts SDL_ttf and checks the font. A missing font is one log line naming the
  // package; the game goes on and text is simply not drawn.
  bool Start(SDL_Renderer* renderer, const std::string& regularPath = kDefaultFontPath,
             const std::string& boldPath = kDefaultBoldFontPath);
  void Stop();
  bool available() const { return available_; }

  // Draws `text` (lines split at '\n') of `pixelSize` into `rect` (screen pixels).
  void Draw(Rect rect, const std::string& text, int pixelSize, Color color, TextPlacement place, bool bold = false);
  // Pixel size of the text as it would be drawn; (0, 0) without a font.
  Vec2 Measure(const std::string& text, int pixelSize, bool bold = false);
  // Drops strings unused for a while (a frame counter that changes every frame
  // must not pile up textures).
  void EndFrame();
  size_t cachedCount() const { return cache_.size(); }
  // Characters drawn so far that the font has no glyph for (each said once in the
  // log: it shows as a box), and every character drawn (tests).
  const std::set<uint32_t>& missingGlyphs() const { return missing_; }
  const std::set<uint32_t>& drawnCharacters() const { return drawn_; }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t lastUse = 0;
  };
  using Key = std::tuple<bool, int, int, std::string>;  // bold, size, line alignment, text
  TTF_Font* Font(int pixelSize, bool bold);
  void CheckGlyphs(TTF_Font* font, const std::string& text);
  Entry* Get(const std::string& text, int pixelSize, bool bold, TextPlacement place);

  SDL_Renderer* renderer_ = nullptr;  // owned by the render module
  std::string paths_[2];              // regular, bold
  bool available_ = false;
  bool ttfStarted_ = false;
  std::map<std::pair<bool, int>, TTF_Font*> fonts_;
  std::map<Key, Entry> cache_;
  uint64_t frame_ = 0;
  std::set<uint32_t> missing_, drawn_;
};

}  // namespace eng
