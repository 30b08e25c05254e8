#pragma once
// Random identities and the hashing of secrets. Secrets and tokens are 256-bit
// random values, so one SHA-256 is enough to keep a stolen database from giving
// them away; a slow password hash would only cost sign-in throughput.
#include <string>
#include <string_view>

namespace server {

// `bytes` random bytes from the OS generator as lower-case hex.
std::string RandomHex(size_t bytes);
// SHA-256 of the text as lower-case hex.
std::string Sha256Hex(std::string_view text);
// Compares without an early exit, so the time taken says nothing about where two
// values first differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace server
