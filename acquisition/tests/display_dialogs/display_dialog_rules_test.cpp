// The checks of the display and trigger dialogs as tables: typed entries -> stored values or
// the refusal's string id and argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "acquisition/display_dialogs/format_rules.h"
#include "common/palette_dialog/palette_rules.h"
#include "acquisition/display_dialogs/scale_rules.h"
#include "acquisition/display_dialogs/trigger_rules.h"

namespace kx::acq {
namespace {

// Feeds typed text and channel scales straight into the rule functions, with no dialog or host,
// and compares the stored values or the refusal. Each table row runs under a SCOPED_TRACE, so a
// failing row names its input. An id of 0 means accepted; in the scale and format tables the
// computed values are compared only then, because a refused row carries placeholders. The scale
// checks share one ten-volt channel and its mirrored or slopeless variants, while the later tests
// cover counts, palettes and the trigger fields packed into the file header.
constexpr double kBipolar10 = 10.0 / 8192;  // +-10 V over the 16-bit range

TEST(DisplayLimits, StripEdgesAndTheScaleTypedLimitsGive) {
  // The members used here are slope, intercept, current scale, current offset and decimals. The
  // slope is per count of a 14-bit value, so 8192 counts times 10/8192 puts the strip edges at +10
  // and -10.
  const ChannelScaleView volts{kBipolar10, 0, 1, 0, 3};
  EXPECT_DOUBLE_EQ(StripTop(volts), 10);
  EXPECT_DOUBLE_EQ(StripBottom(volts), -10);
  struct Case {
    double top, bottom;
    unsigned id;
    double scale, offset;
  };
  // The scale is the full span over the typed span, and the offset is the typed middle as a
  // negative share of the full span. For 10 and 0 that is 20/10 = 2 and -5/20 = -0.25. Swapping
  // the limits only turns the scale's sign, which is why 0 over 10 is accepted. The last two rows
  // would give a legal scale of 2 but lie wholly outside -10 to 10, so the position is refused.
  for (const Case& c : {Case{10, 0, 0, 2, -0.25}, Case{0, 10, 0, -2, -0.25}, Case{20, -20, 0, 0.5, 0},
                        Case{5, 5, 13, 0, 0}, Case{10, 9.9999, 13, 0, 0},  // beyond maxScale 64
                        Case{40, 30, 15, 0, 0}, Case{-30, -40, 14, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.top << " .. " << c.bottom);
    const ScaleResult r = LimitsToScale(volts, c.top, c.bottom, 64);
    EXPECT_EQ(r.refusal.id, c.id);
    if (c.id == 0) {
      EXPECT_DOUBLE_EQ(r.scale, c.scale);
      EXPECT_DOUBLE_EQ(r.offset, c.offset);
    }
  }
  // With a negative slope the offset's sign turns round, the limits' meaning stays.
  const ChannelScaleView inverse{-kBipolar10, 0, 1, 0, 3};
  // The same typed pairs must give the same ids as on the rising line, so the too-high and too-low
  // tests have to compare values in units and not raw counts.
  EXPECT_EQ(LimitsToScale(inverse, 40, 30, 64).refusal.id, 15u);
  EXPECT_EQ(LimitsToScale(inverse, -30, -40, 64).refusal.id, 14u);
  // A channel without slope is refused instead of taking an offset that is no number.
  EXPECT_EQ(LimitsToScale(ChannelScaleView{0, 1, 1, 0, 3}, 2, 0, 64).refusal.id, 13u);
}

TEST(UnitsPerDivision, StartValueAndTheScaleItGives) {
  const ChannelScaleView volts{kBipolar10, 0, 1, 0, 3};
  // A falling line: the value rises down the strip, so its units per division are negative as
  // shown, and the range's ends change places in the refusals.
  const ChannelScaleView falling{-kBipolar10, 0, 1, 0, 3};
  const ChannelScaleView noSlope{0, 1, 1, 0, 3};
  // A stored spacing of 0 still yields 20 pixels, so later divisions by the spacing have a usable
  // number.
  EXPECT_EQ(GridSpacingPixels(0), 20);
  EXPECT_DOUBLE_EQ(*UnitsPerDivision(volts, 20, 100), 4.0);  // 20 V over 100 rows, 20 a division
  EXPECT_DOUBLE_EQ(*UnitsPerDivision(falling, 20, 100), -4.0);
  // A strip of zero height has no rows to divide by, so the result is empty and callers must test
  // it before dereferencing.
  EXPECT_FALSE(UnitsPerDivision(volts, 20, 0));
  struct Case {
    const ChannelScaleView* line;
    double units, baseline;
    unsigned id;
    const char* arg;
    double scale, offset;
  };
  // The scale is the units per division at scale 1 over the typed units: 4/2 = 2 on the rising
  // line, -4/2 = -2 on the falling one. The baseline becomes the offset as its share of the 20 V
  // span, -5/20 = -0.25. An entry of 1e-320 is not zero, yet dividing by it overflows, so a test
  // for zero alone would not catch it. The range refusals carry the violated end as text with the
  // channel's three decimals.
  for (const Case& c : {Case{&volts, 2, 0, 0, "", 2, 0}, Case{&volts, 4, 5, 0, "", 1, -0.25},
                        Case{&volts, 1e-320, 0, 157, "", 0, 0},
                        Case{&volts, 0.01, 0, 157, "", 0, 0},             // scale 800 beyond 64
                        Case{&volts, 4, -15, 44, "-10.000", 0, 0},        // below the bottom of the range
                        Case{&volts, 4, 15, 45, "10.000", 0, 0},          // above its top
                        Case{&falling, -2, 0, 0, "", 2, 0}, Case{&falling, -4, -5, 0, "", 1, -0.25},
                        Case{&falling, 2, 0, 0, "", -2, 0},               // a positive entry turns it over
                        Case{&falling, -4, 15, 45, "10.000", 0, 0}, Case{&falling, -4, -15, 44, "-10.000", 0, 0},
                        Case{&noSlope, 2, 1, 157, "", 0, 0}}) {          // no scale shows the units typed
    SCOPED_TRACE(testing::Message() << c.line->slope << ": " << c.units << " / " << c.baseline);
    const ScaleResult r = DivisionToScale(*c.line, 20, 100, c.units, c.baseline, 64);
    EXPECT_EQ(r.refusal.id, c.id);
    // The argument is compared on accepted rows too, so a success must leave it empty.
    EXPECT_EQ(r.refusal.arg, c.arg);
    if (c.id == 0) {
      EXPECT_DOUBLE_EQ(r.scale, c.scale);
      EXPECT_DOUBLE_EQ(r.offset, c.offset);
    }
  }
}

TEST(ScreenFormat, TypedCountsAndTheirCodes) {
  struct Case {
    const char* text;
    bool overlapped;
    unsigned id, waveforms;
    int code;
  };
  // Overlapped entries are rounded up to an even count before the code is chosen: 3 becomes 4
  // waveforms with code 3, while a plain 3 stays 3 with code 17. The ceiling also depends on the
  // flag, 16 plain and 32 overlapped, so 17 and 33 are each the first count refused. The
  // twenty-digit entry does not fit an integer and is refused as illegal instead of as too many.
  for (const Case& c : {Case{"0", false, 0, 0, 0}, Case{"1", false, 0, 1, 0}, Case{"2", true, 0, 2, 1},
                        Case{"2", false, 0, 2, 2}, Case{"3", true, 0, 4, 3}, Case{"16", false, 0, 16, 8},
                        Case{"32", true, 0, 32, 9}, Case{"3", false, 0, 3, 17}, Case{"31", true, 0, 32, 9},
                        Case{"5", true, 0, 6, 22}, Case{"17", false, 20, 0, 0}, Case{"33", true, 20, 0, 0},
                        Case{"-1", false, 19, 0, 0}, Case{"x", false, 46, 0, 0},
                        Case{"99999999999999999999", true, 46, 0, 0}}) {
    SCOPED_TRACE(c.text);
    const FormatEntry e = CheckFormatEntry(c.text, c.overlapped);
    EXPECT_EQ(e.refusal.id, c.id);
    if (c.id == 0) {
      EXPECT_EQ(e.waveforms, c.waveforms);
      EXPECT_EQ(e.code(), c.code);
    }
  }
}

TEST(Compression, BoundsAndSteps) {
  struct Case {
    const char* text;
    unsigned id;
    const char* arg;
    std::uint32_t value;
  };
  // 4294967297 is 2^32 + 1 and would shrink to a valid 1 if it were cut to 32 bits before the
  // bounds check, so the comparison has to happen in a wider type.
  for (const Case& c : {Case{"1", 0, "", 1}, Case{"65536", 0, "", 65536}, Case{"65537", 16, "65536", 0},
                        Case{"4294967297", 16, "65536", 0}, Case{"0", 17, "", 0}, Case{"-3", 17, "", 0},
                        Case{"", 46, "", 0}}) {
    SCOPED_TRACE(c.text);
    const CompressionEntry e = CheckCompressionEntry(c.text);
    EXPECT_EQ(e.refusal.id, c.id);
    EXPECT_EQ(e.refusal.arg, c.arg);
    // Checked on refused rows as well: a refusal leaves the value at 0, which is no legal
    // compression.
    EXPECT_EQ(e.compression, c.value);
  }
  EXPECT_EQ(DoubledCompression(3), 6u);
  // Doubling 40000 gives 80000, which is held at 65536, so repeated steps settle on the limit.
  EXPECT_EQ(DoubledCompression(40000), 65536u);  // never beyond the limit
  EXPECT_EQ(DoubledCompression(65536), 65536u);
  // Halving is an integer division with a floor of 1, so 5 gives 2 and 1 never reaches 0.
  EXPECT_EQ(HalvedCompression(1), 1u);
  EXPECT_EQ(HalvedCompression(5), 2u);
}

TEST(IntegerPreferences, LimitsOfEachPreference) {
  struct Case {
    const char* text;
    IntegerLimits limits;
    unsigned id;
    const char* arg;
  };
  // The refusal's argument is the bound that was passed, so one message text serves each
  // preference. Blanks around a number are accepted, but a fraction is illegal and is not rounded.
  for (const Case& c : {Case{"0", kGridSpacingLimits, 0, ""}, Case{"63", kGridSpacingLimits, 0, ""},
                        Case{"64", kGridSpacingLimits, 45, "63"}, Case{"0", kSkipFactorLimits, 44, "1"},
                        Case{"101", kSkipFactorLimits, 45, "100"}, Case{"32767", kUpdateIntervalLimits, 0, ""},
                        Case{"99999", kScrollLimitLimits, 45, "32767"}, Case{"1.5", kScrollLimitLimits, 46, ""},
                        Case{" 7 ", kScrollLimitLimits, 0, ""}}) {
    SCOPED_TRACE(c.text);
    const IntegerEntry e = CheckIntegerEntry(c.text, c.limits.min, c.limits.max);
    EXPECT_EQ(e.refusal.id, c.id);
    EXPECT_EQ(e.refusal.arg, c.arg);
  }
  // The spacing occupies the upper six bits of the byte and the lower two are kept: 63 << 2 is
  // 0xFC, and with the old 0x01 that is 0xFD. This is also why 63 is the largest spacing.
  EXPECT_EQ(WithGridSpacing(0x01, 63), 0xFD);
  EXPECT_EQ(WithGridSpacing(0xFE, 0), 0x02);
}

TEST(UserPalette, NumbersWrapAndTheWordOfTheChoice) {
  EXPECT_EQ(ReadPaletteNumber("15"), 15u);
  EXPECT_FALSE(ReadPaletteNumber("16"));
  EXPECT_FALSE(ReadPaletteNumber("-1"));
  EXPECT_FALSE(ReadPaletteNumber("a"));
  EXPECT_EQ(SteppedPaletteNumber(15, 1), 0u);
  EXPECT_EQ(SteppedPaletteNumber(0, -1), 15u);
  EXPECT_EQ(SteppedPaletteNumber(7, 1), 8u);
  const PaletteChoice choice{15, 9, 7, 12};
  // The four colours are packed as nibbles from the lowest up: 15, 9, 7 and 12 give F, 9, 7 and C,
  // read as 0xC79F.
  EXPECT_EQ(PaletteWord(choice), 0xC79F);
  // The words lie two bytes apart from offset 798, so number 15 is at 798 + 2 * 15 = 828.
  EXPECT_EQ(PaletteWordOffset(0), 798u);
  EXPECT_EQ(PaletteWordOffset(15), 828u);
  Palette p{1, 2, 3, 4, 5, 6};
  StoreChoice(p, choice);
  // Only entries 0, 1, 4 and 5 of the palette take the choice; 3 and 4 in the middle must survive.
  EXPECT_EQ(p, (Palette{15, 9, 3, 4, 7, 12}));
  EXPECT_EQ(ChoiceOf(p), choice);
}

TEST(TriggerSettings, ChannelNibblesPointsAndLevelWord) {
  DataFileHeader h{};
  std::memset(&h, 0, sizeof h);
  h.fileFlags = 0x000F;          // bits outside the trigger fields are kept
  h.triggerOptions = 0x00AA;
  // Channel 37 is 0x25, so its two nibbles differ and a swap would show. 70000 is 65536 + 4464 and
  // needs both 16-bit point fields.
  TriggerSettings s{37, true, true, true, 70000};
  WriteTriggerSettings(h, s);
  EXPECT_EQ((h.triggerOptions >> 8) & 0xF, 5);
  EXPECT_EQ((h.fileFlags >> 4) & 0xF, 2);
  // The whole words are compared to prove that the preset low bits 0x000F and 0x00AA were merged
  // and not overwritten.
  EXPECT_EQ(h.fileFlags, 0x012F);
  EXPECT_EQ(h.triggerOptions, 0x95AA);
  EXPECT_EQ(h.pretriggerPoints, 4464);
  EXPECT_EQ(h.posttriggerPoints, 1);
  const TriggerSettings back = ReadTriggerSettings(h);
  EXPECT_EQ(back.channel, 37u);
  EXPECT_TRUE(back.freeRun && back.eraseBar && back.fallingSlope);
  EXPECT_EQ(back.pointsAfterTrigger, 70000u);
  // Writing default settings over the filled header proves that old bits are cleared before new
  // ones are set.
  WriteTriggerSettings(h, TriggerSettings{});
  EXPECT_EQ(h.fileFlags, 0x000F);
  EXPECT_EQ(h.triggerOptions, 0x00AA);

  // The two lowest bits are not part of the level: both are cleared, then bit 1 is set for
  // triggered storage. So 0x1235 becomes 0x1236 there, and 0x1237 becomes 0x1234 in oscilloscope
  // mode.
  EXPECT_EQ(AcceptedLevelWord(0x1235, kTriggeredStorageMode), 0x1236);
  EXPECT_EQ(AcceptedLevelWord(0x1237, kOscilloscopeMode), 0x1234);
  // The word is read as signed and divided by 4, so 0xFFFC is -4 and gives -1.
  EXPECT_EQ(LevelCount(0xFFFC), -1);
  EXPECT_EQ(LevelCount(0x0100), 64);
}

TEST(TriggerSettings, PointsAfterTrigger) {
  struct Case {
    const char* text;
    unsigned channel;
    int mode;
    bool otherLetters;
    unsigned id;
    std::uint32_t points;
  };
  // All 32 bits are usable, and one more is refused, since cutting it would give a 0 that channel
  // 3 accepts. Zero points are refused only for channel 255, or for channel 15 when otherLetters
  // is true; channel 255 with 5 points passes.
  for (const Case& c : {Case{"70000", 3, kTriggeredStorageMode, true, 0, 70000},
                        Case{"4294967295", 3, kTriggeredStorageMode, true, 0, 0xFFFFFFFF},
                        Case{"4294967296", 3, kTriggeredStorageMode, true, 46, 0},
                        Case{"-1", 3, kTriggeredStorageMode, true, 46, 0},
                        Case{"0", 3, kTriggeredStorageMode, true, 0, 0},
                        Case{"0", 255, kTriggeredStorageMode, false, 46, 0},
                        Case{"0", 15, kTriggeredStorageMode, true, 46, 0},
                        Case{"0", 15, kTriggeredStorageMode, false, 0, 0},
                        Case{"5", 255, kTriggeredStorageMode, false, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << c.text << " ch " << c.channel);
    const PointsEntry e = CheckPointsAfterTrigger(c.text, c.channel, c.mode, c.otherLetters);
    EXPECT_EQ(e.refusal.id, c.id);
    EXPECT_EQ(e.points, c.points);
  }
}

}  // namespace
}  // namespace kx::acq
