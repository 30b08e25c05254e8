#pragma once
// What a player's display name may hold beyond valid UTF-8 and no control
// characters, shared by the game (which cleans a name) and the games service
// (which refuses one): a name must show something, and must not reorder or hide
// the text around it on a leaderboard. Header only, so the service uses it
// without linking the engine.
#include <cstddef>
#include <cstdint>
#include <string>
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

// The length of the valid UTF-8 sequence at the start of `s` (no overlong forms,
// no surrogates, nothing past U+10FFFF), 0 when there is none.
inline size_t ValidUtf8Length(std::string_view s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
  const uint32_t cp = DecodeUtf8(s, len);
  static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// One code point as UTF-8 ("" for a surrogate or a value past U+10FFFF).
inline std::string EncodeUtf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) return out;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// A display name holds 1 to this many characters (code points).
constexpr size_t kMaxNameChars = 24;

// Why a name cannot be shown on a board; kNone for a good one.
enum class NameFault { kNone, kEmpty, kTooLong, kNotUtf8, kControl, kReordering, kTooManyMarks, kNothingVisible };

// The one check of a display name, the service's and the game's alike: valid
// UTF-8 (no overlong forms, no surrogates), no control characters or line
// separators, nothing that reorders the text around it, no stacks of marks,
// something visible, at most kMaxNameChars characters.
inline NameFault CheckName(std::string_view name) {
  size_t chars = 0;
  int marks = 0;         // combining marks in a row
  bool visible = false;  // a character that is drawn as something
  for (size_t i = 0; i < name.size();) {
    const size_t len = ValidUtf8Length(name.substr(i));
    if (len == 0) return NameFault::kNotUtf8;
    const uint32_t cp = DecodeUtf8(name.substr(i), len);
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) return NameFault::kControl;
    if (IsReordering(cp)) return NameFault::kReordering;
    marks = IsCombiningMark(cp) ? marks + 1 : 0;
    if (marks > kMaxMarksInARow) return NameFault::kTooManyMarks;
    if (!IsSpace(cp) && !IsInvisible(cp) && !IsCombiningMark(cp)) visible = true;
    i += len;
    ++chars;
  }
  if (chars == 0) return NameFault::kEmpty;
  if (chars > kMaxNameChars) return NameFault::kTooLong;
  return visible ? NameFault::kNone : NameFault::kNothingVisible;
}

// One line a player can act on.
inline const char* Describe(NameFault fault) {
  switch (fault) {
    case NameFault::kNone: return "";
    case NameFault::kEmpty: return "Type a name first.";
    case NameFault::kTooLong: return "A name has at most 24 characters.";
    case NameFault::kNotUtf8: return "That name is not readable text.";
    case NameFault::kControl: return "A name cannot hold control characters or line breaks.";
    case NameFault::kReordering: return "A name cannot hold characters that reorder text.";
    case NameFault::kTooManyMarks: return "Too many accents on one letter.";
    case NameFault::kNothingVisible: return "A name needs a letter, digit or sign that shows.";
  }
  return "";
}

}  // namespace eng::names
