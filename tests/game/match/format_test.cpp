/*
 * Pins down the text the two number formatters produce, since labels show it as it is and small
 * differences in rounding or exponent style would be visible.
 */
#include <gtest/gtest.h>

#include "game/match/format.h"

using game::FormatGeneral;
using game::FormatN0;

// Negative zero loses its sign. Eight integer digits switch to an exponent, as does 0.00001, while
// 0.0001 stays plain; the exponent has a sign and at least two digits.
TEST(FormatGeneral, SevenSignificantDigitsTrailingZerosDropped) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.f, "0"},
      {-0.f, "0"},
      {1.f, "1"},
      {1.5f, "1.5"},
      {0.1f, "0.1"},
      {-2.25f, "-2.25"},
      {3.14159274f, "3.141593"},
      {1234567.f, "1234567"},
      {12345678.f, "1.234568E+07"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {100.f, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
}

TEST(FormatGeneral, NonFiniteValuesReadAsWords) {
  EXPECT_EQ(FormatGeneral(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(FormatGeneral(std::numeric_limits<float>::infinity()), "Infinity");
  EXPECT_EQ(FormatGeneral(-std::numeric_limits<float>::infinity()), "-Infinity");
}

// The halves used are exact in a float, so they test the rounding rule itself: 2.5 gives 3, where
// rounding to even would give 2.
TEST(FormatN0, HalvesAwayFromZeroWithThousandsSeparators) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.f, "0"},
      {0.4f, "0"},
      {0.5f, "1"},
      {1.5f, "2"},
      {2.5f, "3"},
      {-2.5f, "-3"},
      {999.f, "999"},
      {1000.f, "1,000"},
      {1234.5f, "1,235"},
      {-1234.5f, "-1,235"},
      {1234567.f, "1,234,567"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatN0(c.value), c.text) << c.value;
}
