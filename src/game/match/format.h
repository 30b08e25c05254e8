#pragma once
// Number formats of the game's labels, independent of the machine's locale.
#include <string>

namespace game {

// General format with at most 7 significant digits: trailing zeros dropped,
// exponent form (1E+07, 1E-05) only for very large or very small values.
std::string FormatGeneral(float value);

// Whole number with thousands separators ("1,235"), halves rounded away from zero.
std::string FormatN0(float value);

}  // namespace game
