// Channel record layout: documented offsets, the worked example's bytes and the gain and range
// codes that are split between byte 33 and word 34.
#include "common/channel_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/tests/support/layout_check.h"

namespace kx {
namespace {

using C = ChannelRecord;

// The rows tile the record without a gap, from 0 to 34 + 2 = 36 bytes. The channel tables of the
// file headers step by this size, so a field that grows shifts every later record.
TEST(ChannelRecordLayout, EveryDocumentedFieldSitsAtItsOffset) {
  test::expectFieldLayout<C>({
      KX_FIELD(C, displayScale, 0, 4),   KX_FIELD(C, displayOffset, 4, 4),
      KX_FIELD(C, calSlope, 8, 8),       KX_FIELD(C, calIntercept, 16, 8),
      KX_FIELD(C, unitTag, 24, 6),       KX_FIELD(C, reserved30, 30, 1),
      KX_FIELD(C, packedDivisor, 31, 1), KX_FIELD(C, physicalChannel, 32, 1),
      KX_FIELD(C, gainRange, 33, 1),     KX_FIELD(C, channelMode, 34, 2),
  });
}

const std::vector<std::uint8_t> kDefaultInput3 = {
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x44, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x56, 0x6F, 0x6C, 0x74, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};

// The expected image holds scale 1.0, offset 0, slope 0.0006103515625 (10 / 16384), intercept 0
// and the unit "Volt". The argument 3 lands in byte 32, and gain, range and mode are all zero.
TEST(ChannelRecordBytes, DefaultRecordIsTheDocumentedImage) {
  std::vector<std::uint8_t> image(CHANNEL_RECORD_BYTES);
  ASSERT_TRUE(recordToBytes(makeDefaultChannelRecord(3), std::span<std::uint8_t>(image)));
  EXPECT_EQ(image, kDefaultInput3);
}

TEST(ChannelRecordBytes, HandMadeRecordRoundTrips) {
  // Scale -2.0, offset 0.25, slope 0.001, intercept -5.0, "degC", kept byte 0x5A, packed divisor
  // 4, input 17, gain 19 / range 9 / unipolar, thermocouple type K (2), RMS, thermocouple input.
  const std::vector<std::uint8_t> bytes = {
      0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E, 0xFC, 0xA9, 0xF1, 0xD2,
      0x4D, 0x62, 0x50, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0xC0,
      0x64, 0x65, 0x67, 0x43, 0x00, 0x00, 0x5A, 0x04, 0x11, 0x93, 0x43, 0x83};
  // Bytes 33 to 35 are 93 43 83, so gainRange is 0x93 and channelMode is 0x8343. Gain 19 is 16 + 3
  // and range 9 is 8 + 1: the 3 and the 1 sit in byte 33, while the 16 and the 8 are flagged in
  // the two lowest bits of the mode word.
  const auto r = recordFromBytes<ChannelRecord>(bytes);
  ASSERT_TRUE(r.has_value());
  EXPECT_FLOAT_EQ(r->displayScale, -2.0f);
  EXPECT_FLOAT_EQ(r->displayOffset, 0.25f);
  EXPECT_DOUBLE_EQ(r->calSlope, 0.001);
  EXPECT_DOUBLE_EQ(r->calIntercept, -5.0);
  EXPECT_EQ(unitTagText(*r), "degC");
  // The reserved byte has to survive reading and writing unchanged, so the record carries it as a
  // field.
  EXPECT_EQ(r->reserved30, 0x5A);
  EXPECT_EQ(r->packedDivisor, 4);
  EXPECT_EQ(r->physicalChannel, 17);
  EXPECT_EQ(gainCode(*r), 19u);
  EXPECT_EQ(rangeCode(*r), 9u);
  EXPECT_TRUE(isUnipolar(*r));
  EXPECT_EQ(thermocoupleType(*r), 2u);
  EXPECT_EQ(acqMethodBits(*r), static_cast<unsigned>(AcqMethod::rms));
  EXPECT_EQ(r->channelMode & kInputTypeMask, kInputThermocouple);

  std::vector<std::uint8_t> back(CHANNEL_RECORD_BYTES);
  ASSERT_TRUE(recordToBytes(*r, std::span<std::uint8_t>(back)));
  // Comparing all 36 bytes also covers the packed mode word, whose parts were checked one by one
  // above.
  EXPECT_EQ(back, bytes);
}

// Byte 33 holds the low four gain bits, the low three range bits above them and the unipolar bit
// on top. The fifth gain bit and the fourth range bit go to bits 0 and 1 of word 34. Gain 7 with
// range 5 gives 0x80 + 0x50 + 0x07 = 0xD7 and leaves word 34 alone. Gain 16 with range 8 leaves
// byte 33 at 0x80 and sets both low bits of word 34.
TEST(ChannelRecordFields, SplitCodesKeepTheNeighbouringBits) {
  struct Case { unsigned gain; unsigned range; std::uint8_t byte33; std::uint16_t word34; };
  for (const Case& c : {Case{0, 0, 0x80, 0xF3E0}, Case{7, 5, 0xD7, 0xF3E0},
                        Case{19, 9, 0x93, 0xF3E3}, Case{31, 15, 0xFF, 0xF3E3},
                        Case{16, 8, 0x80, 0xF3E3}}) {
    SCOPED_TRACE(c.gain);
    ChannelRecord r{};
    // The unipolar bit is set first because both setters write into its byte and have to leave it
    // standing.
    r.gainRange = kUnipolarBit;
    r.channelMode = 0xF3E0;  // input type, method and thermocouple bits that must stay
    setGainCode(r, c.gain);
    setRangeCode(r, c.range);
    EXPECT_EQ(r.gainRange, c.byte33);
    EXPECT_EQ(r.channelMode, c.word34);
    EXPECT_EQ(gainCode(r), c.gain);
    EXPECT_EQ(rangeCode(r), c.range);
  }
}

TEST(ChannelRecordFields, SpecialInputsAreAcquiredWithTheLastPoint) {
  ChannelRecord r{};
  setAcqMethodBits(r, static_cast<unsigned>(AcqMethod::maximum));
  EXPECT_EQ(effectiveAcqMethod(r), 1u);
  // Marking the input as special changes the method in effect, not the stored one: acqMethodBits
  // still returns 1 while effectiveAcqMethod switches to lastPoint. Code that needs the real
  // behaviour has to ask the latter.
  r.channelMode |= kInputSpecial;
  EXPECT_EQ(acqMethodBits(r), 1u);
  EXPECT_EQ(effectiveAcqMethod(r), static_cast<unsigned>(AcqMethod::lastPoint));
}

TEST(ChannelRecordFields, FullUnitTagHasNoNul) {
  ChannelRecord r{};
  std::memcpy(r.unitTag, "kPa/mV", 6);
  // Byte 30 follows the six tag bytes directly, so a reader that looked for a NUL beyond the field
  // would return "kPa/mVX".
  r.reserved30 = 'X';
  EXPECT_EQ(unitTagText(r), "kPa/mV");
}

// The width changes between 29 and 30 records: up to 29 the channel number is taken from five
// bits, from 30 on from the whole byte.
TEST(ChannelRecordFields, PhysicalChannelMaskFollowsRecordCount) {
  EXPECT_EQ(physicalChannelMask(29), 0x1F);
  EXPECT_EQ(physicalChannelMask(30), 0xFF);
  EXPECT_EQ(physicalChannelMask(144), 0xFF);
}

}  // namespace
}  // namespace kx
