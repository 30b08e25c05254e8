#include "game/match/format.h"

#include <cmath>
#include <cstdio>

namespace game {
namespace {

// Labels must never show "nan" or "inf" in the C library's spelling.
bool NonFinite(float v, std::string& out) {
  if (std::isnan(v)) {
    out = "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out = v > 0 ? "Infinity" : "-Infinity";
    return true;
  }
  return false;
}

}  // namespace

std::string FormatGeneral(float value) {
  std::string out;
  if (NonFinite(value, out)) return out;
  if (value == 0) return "0";  // also -0: a label has no use for the sign of zero
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
  return buf;
}

std::string FormatN0(float value) {
  std::string out;
  if (NonFinite(value, out)) return out;
  double r = std::round(static_cast<double>(value));  // halves away from zero
  if (r == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
  std::string digits = buf;
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return r < 0 ? "-" + digits : digits;
}

}  // namespace game
