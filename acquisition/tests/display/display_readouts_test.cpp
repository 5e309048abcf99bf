// Limit texts (values at a strip's edges, units per division with the suffix, the exponent form
// of a far smaller edge value) and the value readout of a cell.
#include "acquisition/display/value_readouts.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

TEST(DisplayReadouts, LimitTexts) {
  LimitInputs in;  // scale 1, offset 0, +-10 V over the input range, 4 decimals
  LimitTexts t = LimitTextsFor(in);
  EXPECT_EQ(t.top, "    5.0000 ");
  EXPECT_EQ(t.bottom, "   -5.0000 ");
  in.offset = 0.25;
  in.scale = 2.0;
  t = LimitTextsFor(in);
  EXPECT_EQ(t.top, "     .0000 ");
  EXPECT_EQ(t.bottom, "   -5.0000 ");
  // Units per division: 20 rows of a 100-row strip at scale 1 are 2 V.
  in = LimitInputs{};
  in.unitsPerDivision = true;
  in.stripHeight = 100;
  t = LimitTextsFor(in);
  EXPECT_EQ(t.top, " 2.0000/DIV");
  EXPECT_EQ(t.bottom, "   -5.0000 ");
  // A bottom edge far smaller than the top, shown in exponent form, reads as zero.
  in = LimitInputs{};
  in.slope = 1e-11;
  in.decimals = 11;         // more decimals than the field: exponent form
  in.offset = 0.5 - 1e-7;   // top about 1.6e-14, bottom about -1.6e-7
  t = LimitTextsFor(in);
  EXPECT_EQ(t.top, " 0.000E+00 ");
  EXPECT_EQ(t.bottom, "-1.638E-07 ");
}

TEST(DisplayReadouts, CellValues) {
  const ScreenCell cell{static_cast<std::int16_t>(400), static_cast<std::int16_t>(-200)};
  EXPECT_EQ(CellReadout(cell, 1, ReadoutMode::mean), -50);
  EXPECT_EQ(CellReadout(cell, 4, ReadoutMode::minimum), -50);
  EXPECT_EQ(CellReadout(cell, 4, ReadoutMode::maximum), 100);
  EXPECT_EQ(CellReadout(cell, 4, ReadoutMode::mean), 25);
  EXPECT_EQ(MiddleReadout(8192), -4096);
  EXPECT_EQ(MiddleReadout(-3), 2);
}

}  // namespace
}  // namespace kx::acq
