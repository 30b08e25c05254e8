/*
 * Checks, from tables of inputs, how text is escaped for a URL and which host names are accepted.
 */
#include <gtest/gtest.h>

#include "engine/services/url.h"

using eng::IsValidHostName;
using eng::PercentEncode;

// Encoding goes byte by byte, and the percent sign is escaped as well, so text that is already
// encoded gets encoded again.
TEST(PercentEncode, KeepsUnreservedAndEncodesEverythingElse) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"com.tallowmoor.game", "com.tallowmoor.game"},
      {"A-Z_a~z.09", "A-Z_a~z.09"},
      {"com.x&hl=de", "com.x%26hl%3Dde"},  // could otherwise add a query parameter
      {"a b/c?d#e", "a%20b%2Fc%3Fd%23e"},
      {"%", "%25"},
      {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes, upper-case hex
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

TEST(IsValidHostName, AcceptsPlainHostsOnly) {
  for (const char* good : {"play.google.com", "localhost", "store-1.example", "example.com:8080", "a.b.c"})
    EXPECT_TRUE(IsValidHostName(good)) << good;
  // A colon must be followed by a port from 1 to 65535, so 0 and 70000 fail.
  for (const char* bad : {"", "evil.com/x?", "user@host", "-a.com", "a-.com", "a..com", ".com", "host:", "host:0",
                          "host:70000", "host:8a", "play google.com", "host/"})
    EXPECT_FALSE(IsValidHostName(bad)) << bad;
}
