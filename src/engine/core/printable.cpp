/*
 * Walks the input one UTF-8 sequence at a time; the length helper validates while it measures, so
 * its result both helps choose between copying and hex escapes and sets how far the loop advances.
 */
#include "engine/core/printable.h"

#include <cstdio>

namespace eng {

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0 and C1 could only encode values below 0x80, so two-byte leads start at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;   // overlong
    if (b0 == 0xED) high = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;   // overlong
    if (b0 == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

std::string Printable(std::string_view text, size_t maxBytes) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    size_t length = Utf8SequenceLength(rest);
    const unsigned char b0 = static_cast<unsigned char>(rest[0]);
    // U+0080..U+009F: C1 controls, which some terminals obey like ESC sequences.
    const bool c1 = length == 2 && b0 == 0xC2 && static_cast<unsigned char>(rest[1]) < 0xA0;
    const bool control = length == 1 && (b0 < 0x20 || b0 == 0x7F);
    // A malformed byte is consumed alone and decoding resumes at the next: E2 41 gives \xe2, then
    // A.
    if (length == 0) length = 1;
    // The limit counts input bytes, not escaped output: with maxBytes 4, abc plus a two-byte
    // letter gives "abc...".
    if (maxBytes > 0 && at + length > maxBytes) return out + "...";
    // Measured again because length no longer tells a malformed byte from ASCII.
    if (control || c1 || Utf8SequenceLength(rest) == 0) {
      for (size_t k = 0; k < length; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(rest[k]));
        out += hex;
      }
    } else {
      out.append(rest.substr(0, length));
    }
    at += length;
  }
  return out;
}

}  // namespace eng
