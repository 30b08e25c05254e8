#pragma once
// What a player's display name may hold beyond valid UTF-8 and no control
// characters, shared by the game (which cleans a name) and the games service
// (which refuses one): a name must show something, and must not reorder or hide
// the text around it on a leaderboard. Header only, so the service uses it
// without linking the engine.
#include <cstdint>
#include <string_view>

namespace eng::names {

// Right-to-left and left-to-right embeddings, overrides and isolates: they
// reorder the names printed after this one. Tag characters: invisible text.
inline bool IsReordering(uint32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || (cp >= 0xE0000 && cp <= 0xE007F);
}

// Drawn as nothing: zero-width characters, marks of direction, fillers,
// variation selectors, the soft hyphen.
inline bool IsInvisible(uint32_t cp) {
  return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 ||
         cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0x2800 ||
         cp == 0x3164 || cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         (cp >= 0xE0100 && cp <= 0xE01EF);
}

inline bool IsSpace(uint32_t cp) {
  return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// The combining-mark blocks that stack on any letter ("zalgo" text).
inline bool IsCombiningMark(uint32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

// More marks than this on one character are refused (two cover the languages
// that stack accents, e.g. Vietnamese).
constexpr int kMaxMarksInARow = 2;

// The code point of the valid UTF-8 sequence of `len` bytes at the start of `s`.
inline uint32_t DecodeUtf8(std::string_view s, size_t len) {
  const unsigned char c = static_cast<unsigned char>(s[0]);
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  return cp;
}

}  // namespace eng::names
