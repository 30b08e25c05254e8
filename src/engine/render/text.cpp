/*
 * Turns strings into white textures with SDL_ttf and caches them, so drawing a string again costs
 * only a tinted copy. Nothing is drawn or measured until Start has succeeded. Draw and Measure
 * both go through Get, which returns the cached picture or renders one with a face from Font after
 * CheckGlyphs has noted its characters. EndFrame, meant to run once per frame, advances the
 * counter that dates each use and destroys pictures left unused too long. Stop releases everything
 * tied to the renderer and SDL_ttf, and Start may follow it.
 */
#include "engine/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"

namespace eng {
namespace {
constexpr int kMaxPixelSize = 512;
constexpr size_t kCacheSoftLimit = 256;  // above this, strings unused last frame go
constexpr uint64_t kUnusedFrames = 120;  // below it, strings unused this long go
}  // namespace

TextRenderer::~TextRenderer() { Stop(); }

bool TextRenderer::Start(SDL_Renderer* renderer, const std::string& regularPath, const std::string& boldPath) {
  Stop();
  renderer_ = renderer;
  paths_[0] = regularPath;
  paths_[1] = boldPath;
  if (TTF_Init() != 0) {
    Log(std::string("Text: SDL_ttf could not start (") + TTF_GetError() + "); text will not be drawn.");
    return false;
  }
  // Set before the font is probed, so that Stop balances TTF_Init even when the font is missing.
  ttfStarted_ = true;
  TTF_Font* probe = TTF_OpenFont(regularPath.c_str(), 16);
  if (!probe) {
    Log("Text: font " + regularPath +
        " is missing; install Debian's fonts-dejavu-core (apt-get install fonts-dejavu-core). "
        "The game runs on without text.");
    return false;
  }
  // The probe is kept as the regular 16-pixel face, so Font does not open it again.
  fonts_[{false, 16}] = probe;
  available_ = true;
  return true;
}

void TextRenderer::Stop() {
  // Textures need the renderer alive and fonts need SDL_ttf running, so both are released before
  // TTF_Quit.
  for (auto& [key, e] : cache_) SDL_DestroyTexture(e.texture);
  cache_.clear();
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
  ttfStarted_ = false;
  available_ = false;
  renderer_ = nullptr;
}

TTF_Font* TextRenderer::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(bold, pixelSize);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(paths_[bold ? 1 : 0].c_str(), pixelSize);
  if (!f && bold) f = TTF_OpenFont(paths_[0].c_str(), pixelSize);  // bold face missing: plain
  if (f) fonts_[key] = f;
  return f;
}

// Colour is not in the key, because Draw applies it. Placement counts only as one of three
// alignments: x = 0 and x = 0.2 share a picture, 0.5 gets another. The returned pointer stays good
// until EndFrame or Stop erases the entry.
TextRenderer::Entry* TextRenderer::Get(const std::string& text, int pixelSize, bool bold, TextPlacement place) {
  // Line alignment is part of the picture, so it is part of the key.
  int wrapAlign =
      place.x < 0.25f ? TTF_WRAPPED_ALIGN_LEFT : (place.x > 0.75f ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_CENTER);
  Key key{bold, pixelSize, wrapAlign, text};
  if (auto it = cache_.find(key); it != cache_.end()) {
    it->second.lastUse = frame_;
    return &it->second;
  }
  TTF_Font* font = Font(pixelSize, bold);
  if (!font) return nullptr;
  CheckGlyphs(font, text);
  // Alignment is state on the shared font, so it is set before each rendering. The wrap width of 0
  // below breaks lines at '\n' only.
  TTF_SetFontWrappedAlign(font, wrapAlign);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
  if (!s) return nullptr;
  Entry e;
  e.texture = SDL_CreateTextureFromSurface(renderer_, s);
  e.w = s->w;
  e.h = s->h;
  e.lastUse = frame_;
  SDL_FreeSurface(s);
  if (!e.texture) return nullptr;
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  return &cache_.emplace(std::move(key), e).first->second;
}

// Once per new string: the web page's fonts are cut down to the characters the
// game needs, and one it lacks would be a box on screen.
void TextRenderer::CheckGlyphs(TTF_Font* font, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 110 starts two bytes, 1110 three, 11110 four. A
    // stray continuation byte gives 0 and is stepped over.
    const int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) {  // not UTF-8: SDL_ttf draws it as it can
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F, so c
    // goes 0x2, 0x82, 0x20AC.
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += static_cast<size_t>(n);
    if (c < 0x20) continue;  // line breaks
    drawn_.insert(c);
    if (!missing_.count(c) && !TTF_GlyphIsProvided32(font, c)) {
      missing_.insert(c);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      Log(std::string("Text: the font has no glyph for ") + code + " (in \"" + text + "\"); it shows as a box.");
    }
  }
}

Vec2 TextRenderer::Measure(const std::string& text, int pixelSize, bool bold) {
  if (!available_ || text.empty()) return {};
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  // Measuring renders and caches the string left-aligned, so drawing it centred later makes a
  // second picture.
  Entry* e = Get(text, pixelSize, bold, {});
  return e ? Vec2{static_cast<float>(e->w), static_cast<float>(e->h)} : Vec2{};
}

void TextRenderer::Draw(Rect rect, const std::string& text, int pixelSize, Color color, TextPlacement place,
                        bool bold) {
  if (!available_ || text.empty() || pixelSize <= 0 || color.a <= 0) return;
  pixelSize = std::min(pixelSize, kMaxPixelSize);
  Entry* e = Get(text, pixelSize, bold, place);
  if (!e) return;
  // Place shares out the spare room: a 50-wide text in a 200-wide rectangle at x = 100 with
  // place.x 0.5 starts at 100 + 150 * 0.5 = 175. Text wider than the rectangle has negative room
  // and overhangs it.
  SDL_FRect dst{rect.x + (rect.w - e->w) * Clamp01(place.x), rect.y + (rect.h - e->h) * Clamp01(place.y),
                static_cast<float>(e->w), static_cast<float>(e->h)};
  dst.x = std::round(dst.x);  // whole pixels keep glyphs crisp
  dst.y = std::round(dst.y);
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); };
  // The same texture serves every colour of this string, so the modulation is set before each
  // copy.
  SDL_SetTextureColorMod(e->texture, byte(color.r), byte(color.g), byte(color.b));
  SDL_SetTextureAlphaMod(e->texture, byte(color.a));
  SDL_RenderCopyF(renderer_, e->texture, nullptr, &dst);
}

void TextRenderer::EndFrame() {
  // Counting up first gives a string used in the frame just ended an age of 1, which survives even
  // a keep of 1; one that missed that frame has age 2 and goes. The soft limit can therefore be
  // exceeded by strings in steady use.
  ++frame_;
  uint64_t keep = cache_.size() > kCacheSoftLimit ? 1 : kUnusedFrames;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (frame_ - it->second.lastUse > keep) {
      SDL_DestroyTexture(it->second.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace eng
