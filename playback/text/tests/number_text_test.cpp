// The exported exponent form against texts written out by hand.
#include <gtest/gtest.h>

#include "playback/text/number_text.h"

namespace kx::pb {
namespace {

TEST(NumberText, ExponentialFieldsHaveTwoExponentDigitsBelowAHundredAndThreeFromThere) {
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

}  // namespace
}  // namespace kx::pb
