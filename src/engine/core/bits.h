#pragma once
// std::bit_cast for every build: the web build's standard library (emscripten
// 3.1.6's libc++) does not have it yet.
#include <cstring>
#include <type_traits>

namespace eng {

template <class To, class From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace eng
