/*
 * Checks that base64 text and raw bytes convert both ways, that padding may be left off, and that
 * malformed text is refused.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Base64, DecodesPaddedAndUnpaddedAndRefusesOtherBytes) {
  std::string out;
  EXPECT_TRUE(DecodeBase64("aGVsbG8=", out));
  EXPECT_EQ(out, "hello");
  EXPECT_TRUE(DecodeBase64("aGVsbG8", out));
  EXPECT_EQ(out, "hello");
  EXPECT_FALSE(DecodeBase64("aGV$bG8=", out));
  // A lone character carries 6 bits, too few for a byte.
  EXPECT_FALSE(DecodeBase64("a", out));
  EXPECT_FALSE(DecodeBase64("aGVsbG8===", out));
}

TEST(Base64, WhatTheGameEncodesTheServiceDecodes) {
  struct Case {
    std::string bytes, text;
  };
  // The explicit length 6 keeps the bytes after the leading zero, which a plain literal would
  // drop.
  const Case cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\0\xff\x10rep", 6), "AP8QcmVw"}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBase64(c.bytes), c.text);
    std::string back;
    EXPECT_TRUE(DecodeBase64(EncodeBase64(c.bytes), back)) << c.text;
    EXPECT_EQ(back, c.bytes);
  }
}

}  // namespace
}  // namespace common
