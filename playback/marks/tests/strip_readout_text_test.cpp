// The texts of the strip readouts: the value at the cursor in each of its forms, the units under
// it, and the scale values or units per division at the strip's ends.
#include <gtest/gtest.h>

#include <cstring>

#include "playback/marks/strip_readout_text.h"

namespace kx::pb {
namespace {

// Feeds hand-made counts, channel records and strip settings to the readout text functions and
// compares the complete strings, padding included, so field widths are checked along with the
// numbers. The value and scale tests are tables whose case name is printed on a mismatch, and the
// units test calls its function directly. The slope is shared by both tables: 8192 counts times 20
// / 32768 is exactly 5, which gives the round ends 5.0000 and -5.0000.
constexpr double kVoltsPerCount = 20.0 / 32768;

TEST(StripReadoutText, ValueInEachForm) {
  struct Case {
    const char* name;
    SlotValue v;
    StripValueOptions o;
    const char* text;
  };
  // 4000 counts times the slope is 2.4414. The hex form shows the count times four: 4000 gives
  // 16000, which is 3E80, and -1 gives FFFC. The unsigned form starts at the lowest count: (4000 +
  // 8192) x 0.0004 is 4.8768, and -8192 gives 0. In a pair each half has five characters, so
  // 16000.00 turns into OVFLO while 5.00 still fits.
  const Case cases[] = {
      {"empty slot", {.empty = true, .count = 4000, .slope = kVoltsPerCount}, {}, "         0 "},
      {"engineering units", {.count = -4000, .slope = kVoltsPerCount, .decimals = 4}, {}, "   -2.4414 "},
      {"with the intercept", {.count = 0, .slope = kVoltsPerCount, .intercept = 1.5, .decimals = 2}, {}, "      1.50 "},
      {"maximum and minimum, two decimals fewer",
       {.count = 0, .columnMaximum = 4000, .columnMinimum = -4000, .slope = kVoltsPerCount, .decimals = 4},
       {.maxMinPair = true}, " 2.44/-2.44"},
      {"a falling line: the smallest count is the largest value",
       {.count = 0, .columnMaximum = 4000, .columnMinimum = -2000, .slope = -kVoltsPerCount, .intercept = 1, .decimals = 4},
       {.maxMinPair = true}, " 2.22/-1.44"},
      {"a half too long overflows",
       {.columnMaximum = 16000, .columnMinimum = 5, .slope = 1, .decimals = 4}, {.maxMinPair = true}, "OVFLO/ 5.00"},
      {"raw word in hex", {.count = 4000, .slope = kVoltsPerCount}, {.rawHex = true}, "       3E80"},
      {"negative raw word in hex", {.count = -1, .slope = kVoltsPerCount}, {.rawHex = true}, "       FFFC"},
      {"raw unsigned, offset binary", {.count = 4000, .slope = kVoltsPerCount}, {.rawUnsigned = true}, "     4.8768"},
      {"raw unsigned at the lowest count", {.count = -8192, .slope = kVoltsPerCount}, {.rawUnsigned = true}, "     0.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripValueText(c.v, c.o), c.text) << c.name;
}

TEST(StripReadoutText, UnitsTagInputOrRawUnsigned) {
  ChannelRecord r{};
  // Copies the six tag characters without the literal's terminating null.
  std::memcpy(r.unitTag, "mV    ", 6);
  r.physicalChannel = 3;
  const AcquisitionNaming naming;
  EXPECT_EQ(StripUnitsText(&r, false, false, naming), "  mV  ");
  EXPECT_EQ(StripUnitsText(&r, true, false, naming), "=3    ") << "the assignment before the raw units";
  // With both flags set, the input assignment wins over the raw unit.
  EXPECT_EQ(StripUnitsText(&r, true, true, naming), "=3    ");
  EXPECT_EQ(StripUnitsText(&r, false, true, naming), "Hz    ");
  EXPECT_EQ(StripUnitsText(nullptr, true, true, naming), " Volt ") << "an empty slot";
}

TEST(StripReadoutText, ScaleValuesAndUnitsPerDivision) {
  struct Case {
    const char* name;
    StripScaleInput in;
    const char* top;
    const char* second;
    const char* bottom;
  };
  const StripScaleInput base{.slope = kVoltsPerCount, .decimals = 4, .stripHeight = 200, .stripLines = 10};
  // Scale 2 halves the 10 volt span to 5, and the offset of 0.25 places it from -5 to 0.
  StripScaleInput doubled = base;
  doubled.scale = 2;
  doubled.offset = 0.25;
  // The bottom is -5 + 5.00001 = 0.00001, which four decimals would show as 0.0000.
  StripScaleInput tiny = base;  // the bottom end a hundred thousandth of the top
  tiny.intercept = 5.00001;
  StripScaleInput zero = base;
  zero.intercept = 5;
  // The 200 pixel strip holds ten divisions of 20 pixels, so 10 volts give 1.0000 per division; 10
  // pixel divisions give 0.5000. Only the top text changes, the bottom keeps its scale value.
  StripScaleInput perDivision = base;
  perDivision.unitsPerDivision = true;
  StripScaleInput perDivisionShort = perDivision;
  perDivisionShort.stripLines = 5;
  StripScaleInput perTenPixels = perDivision;
  perTenPixels.divisionPixels = 10;
  StripScaleInput unsetSpacing = perDivision;
  unsetSpacing.divisionPixels = 0;
  const Case cases[] = {
      {"the ends of full scale", base, "    5.0000 ", "", "   -5.0000 "},
      {"scale and offset", doubled, "    0.0000 ", "", "   -5.0000 "},
      {"the far smaller end in exponent form", tiny, "   10.0000 ", "", " 1.000E-05 "},
      {"zero stays a number", zero, "   10.0000 ", "", "    0.0000 "},
      {"units per division on two lines", perDivision, "    1.0000 ", "       /DIV", "   -5.0000 "},
      {"units per division on one line", perDivisionShort, " 1.0000/DIV", "", "   -5.0000 "},
      {"finer divisions", perTenPixels, "    0.5000 ", "       /DIV", "   -5.0000 "},
      {"unset spacing is 20 pixels", unsetSpacing, "    1.0000 ", "       /DIV", "   -5.0000 "},
  };
  for (const Case& c : cases) {
    const StripScaleTexts t = StripScaleTextsFor(c.in);
    EXPECT_EQ(t.top, c.top) << c.name;
    EXPECT_EQ(t.topSecond, c.second) << c.name;
    EXPECT_EQ(t.bottom, c.bottom) << c.name;
  }
}

}  // namespace
}  // namespace kx::pb
