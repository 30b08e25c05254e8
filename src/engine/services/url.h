#pragma once
// Safe pieces for web addresses built from settings and platform values.
#include <string>
#include <string_view>

namespace eng {

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so outside
// text can never add a query parameter, a fragment or a path to an address.
std::string PercentEncode(std::string_view text);

// A plain host name: dot-separated labels of letters, digits and '-' (no leading
// or trailing '-'), at most 253 characters, optionally ":port" (1-65535).
bool IsValidHostName(std::string_view host);

}  // namespace eng
