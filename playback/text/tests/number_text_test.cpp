// The number texts (fixed fields and the exported exponent form) against texts written out by
// hand.
#include <gtest/gtest.h>

#include "playback/text/number_text.h"

namespace kx::pb {
namespace {

// Both tests run a table of hand-written cases through the formatters and compare the whole
// string, so sign column, padding and exponent width count as much as the digits. A failing row
// prints its value and the loop goes on to the next one.
TEST(NumberText, ExponentialFieldsHaveTwoExponentDigitsBelowAHundredAndThreeFromThere) {
  // The rows sit on the edges: 9.99996e-100 rounds up into the two-digit exponent -99, while
  // 1e-105 becomes zero and its negative loses the sign. 99999.4 stays at 9.9999E+04, but 99999.51
  // carries to 1.0000E+05.
  const struct {
    double value;
    bool lower;
    const char* text;
  } cases[] = {
      {0.0, false, " 0.0000E+00"},         {-1.5, false, "-1.5000E+00"},
      {12.345, false, " 1.2345E+01"},      {-0.00003, false, "-3.0000E-05"},
      {1e-105, false, " 0.0000E+00"},      {-1e-105, false, " 0.0000E+00"},
      {2.5e123, false, " 2.5000E+123"},    {1.0e250, false, " 1.0000E+250"},
      {1e-99, false, " 1.0000E-99"},       {9.99996e-100, false, " 1.0000E-99"},
      {99999.4, false, " 9.9999E+04"},      {99999.51, false, " 1.0000E+05"},
      {12.345, true, " 1.2345e+01"},       {0.0, true, " 0.0000e+00"},
      {-7.25e-3, true, "-7.2500e-03"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatExponential(c.value, c.lower), c.text) << c.value;
}

TEST(NumberText, ValuesFillTheirFieldOrTurnToExponentForm) {
  // A third exponent digit takes the place of the trailing blank, so 2.5e150 still fills eleven
  // characters.
  const struct {
    int decimals;
    double value;
    const char* text;
  } cases[] = {
      {2, 3.14159, "      3.14 "},     {3, -0.5, "    -0.500 "},
      {0, 0.0, "         0 "},       {2, 12345678.91, "12345678.91"},   // positive fills all eleven
      {2, -1234567.89, "-1.235E+06 "}, // negative: eleven characters do not fit
      {2, 1e12, " 1.000E+12 "},       {10, 1.5, " 1.500E+00 "},        // decimals not below width
      {2, 2.5e150, " 2.500E+150"},    {12, -3e-120, " 0.000E+00 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.decimals, c.value), c.text) << c.value;
    EXPECT_EQ(FormatValue(c.decimals, c.value).size(), 11u) << c.value;
  }
  EXPECT_EQ(FormatExponent(0.0125, 10), " 1.250E-02 ");
}

}  // namespace
}  // namespace kx::pb
