/*
 * Both directions push the input through a small bit accumulator: bytes go in and six-bit groups
 * come out when encoding, the reverse when decoding.
 */
#include "common/base64.h"

#include <cstdint>

namespace common {

std::string EncodeBase64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    // Used bits are never cleared; they shift off the unsigned top, and the masks read only the
    // fresh ones.
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += t[(acc >> bits) & 63];
    }
  }
  // A lone "M" (77) gives T for its top six bits; the last two, 01, become 010000 = 16, so the
  // text is "TQ==".
  if (bits > 0) out += t[(acc << (6 - bits)) & 63];
  while (out.size() % 4) out += '=';
  return out;
}

bool DecodeBase64(const std::string& text, std::string& out) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  size_t n = text.size();
  while (n > 0 && text[n - 1] == '=') --n;
  // One character left over holds six bits, too few for a byte.
  if (text.size() - n > 2 || n % 4 == 1) return false;
  out.clear();
  out.reserve(n * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < n; ++i) {
    const int v = val(text[i]);
    // On this failure `out` keeps the bytes decoded so far.
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

}  // namespace common
