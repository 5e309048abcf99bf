// Rules behind the rate, channel and file-size dialogs: typed channel fields, rate bounds per
// family, divisors, burst rates, integer fields, hysteresis, size <-> time and the room check.
#include <gtest/gtest.h>

#include "acquisition/tests/support/rate_context.h"

#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/channel_field.h"
#include "acquisition/dialogs/file_size_rules.h"

namespace kx::acq {
namespace {

// Checks the arithmetic and limits that the rate, channel and file size dialogs rely on, without
// opening a dialog. Tables of typed texts and numbers go through the rule functions, and each row
// names the value or message number expected. Device rules are chosen by a letter, which this
// helper turns into groups for the channel fields and test::RateContextOf turns into clocks and
// limits for the rates. Sizes are worked out in 64 bits, since the limits lie near 4 GiB.
DeviceGroups Groups(std::uint8_t letter) { return ClassifyDeviceLetter(letter).groups; }

TEST(ChannelField, LettersBasesAndLimits) {
  struct Case {
    const char* name;
    const char* text;
    unsigned base;
    unsigned shift;
    unsigned analog;
    std::uint8_t letter;
    int channel;
  };
  const Case cases[] = {
      {"number, base 1", "5", 1, 0, 16, 'F', 4},
      {"number, base 0", "5", 0, 0, 16, 'F', 5},
      {"zero with base 1", "0", 1, 0, 16, 'F', -1},
      {"beyond a letter's inputs", "17", 1, 0, 64, 'F', -1},
      {"letter and number, base 1", "A1", 1, 0, 64, 'F', 16},
      {"lower-case letter, base 0", "a0", 0, 0, 64, 'F', 16},
      {"letter J is index 8", "J2", 1, 0, 256, 'F', 145},
      {"letter alone is incomplete", "A", 1, 0, 64, 'F', -2},
      {"letter I is no multiplexer", "I1", 1, 0, 64, 'F', -1},
      {"letter O is no multiplexer", "O1", 1, 0, 64, 'F', -1},
      {"letter then a non-digit", "A1x", 1, 0, 64, 'F', -1},
      {"only three characters count", "A1x9", 1, 0, 64, 'F', -1},
      {"signs are no numbers", "-3", 1, 0, 16, 'F', -1},
      {"empty", "", 1, 0, 16, 'F', -1},
      {"wider multiplexer: 32 per letter", "A32", 1, 1, 256, 'F', 63},
      {"letter beyond 255", "Q1", 1, 1, 256, 'F', -1},
      {"letter and one digit giving 226", "P3", 1, 0, 16, 'F', 255},
      {"channel 255", "Q16", 1, 0, 16, 'F', 255},
      {"channel 15 outside the t0 and 91x groups", "16", 1, 0, 8, 'F', 15},
      {"channel 15 of a t0 device with 8 inputs", "16", 1, 0, 8, '0', -1},
      {"beyond the analog inputs", "9", 1, 0, 8, 'F', -1},
      {"t0 device: one more channel", "9", 1, 0, 8, '0', 8},
      {"usb text device: two more (+1 t0)", "11", 1, 0, 8, '1', 10},
      {"usb text device: beyond", "12", 1, 0, 8, '1', -1},
      {"letter 7 refuses the four after the inputs", "9", 1, 0, 8, '7', -1},
      {"letter 7: channel 12 is the counter", "13", 1, 0, 8, '7', 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelFieldRules rules{c.base, c.shift, c.analog, Groups(c.letter)};
    EXPECT_EQ(ParseChannelText(c.text, rules), c.channel);
  }
  // The number after the letter is returned as typed, without the letter's share or the base; no
  // digits give 0.
  EXPECT_EQ(TypedChannelNumber("A12"), 12u);
  EXPECT_EQ(TypedChannelNumber("7"), 7u);
  EXPECT_EQ(TypedChannelNumber("A"), 0u);
}

RateContext Context(std::uint8_t letter) { return test::RateContextOf(letter); }

TEST(RateRules, BoundsPerFamily) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    double sampleMin, sampleMax;
    unsigned sampleMessage;
    double maxMin, maxMax;
    unsigned maxMessage;
  };
  const Case cases[] = {
      {"other letter", 'F', 2400.0 / 32767, 2400, 42, 57600.0 / 2048, 2400, 140},
      {"letter d", 'd', 2400.0 / 32767, 2400, 425, 57600.0 / 2048, 2400, 140},
      {"serial letter", 'P', 2400.0 / 32767, 2400, 141, 57600.0 / 2048, 2400, 140},
      {"t0 letter 0", '0', 7500.0 / 32767, 7500, 42, 750000.0 / 32768, 1800, 140},
      {"series 91x", 'G', 2400.0 / 32767, 7500, 42, 750000.0 / 128, 750000.0 / 261, 140},
      {"letter 7", '7', 7500.0 / 32767, 7500, 42, 750000.0 / 65535, 10000, 140},
      // T = 5000, N = 4: ceil(750000 / 1250) = 600.
      {"letter 1", '1', 7500.0 / 32767, 7500, 75, 750000.0 / 65535, 1250, 417},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RateContext ctx = Context(c.letter);
    const RateBounds s = SampleRateBounds(ctx);
    EXPECT_DOUBLE_EQ(s.min, c.sampleMin);
    EXPECT_DOUBLE_EQ(s.max, c.sampleMax);
    EXPECT_EQ(s.message, c.sampleMessage);
    const RateBounds m = MaximumRateBounds(ctx);
    EXPECT_DOUBLE_EQ(m.min, c.maxMin);
    EXPECT_DOUBLE_EQ(m.max, c.maxMax);
    EXPECT_EQ(m.message, c.maxMessage);
  }
  // With an automatic maximum rate the sample rate bounds follow the computed divisor instead of
  // the fixed 7500: the top is 750000 / 1500 = 500, and the bottom is that top divided by 32767.
  RateContext automatic = Context('1');
  automatic.autoMaximumRate = true;
  automatic.slowRateAllowed = true;
  automatic.channels = 11;  // T = 1.1 x 5000: ceil(750000 / 500) = 1500
  EXPECT_EQ(AutomaticDivisor(automatic), 1500u);
  EXPECT_DOUBLE_EQ(SampleRateBounds(automatic).max, 500);
  EXPECT_DOUBLE_EQ(SampleRateBounds(automatic).min, 500.0 / 32767);
}

TEST(RateRules, SlowRatesNeedADivisorCoveringTheScanAndNoRmsOrFrequency) {
  // A scan must fit into a divisor of at most 32767 steps of 100 / 750000 s. 4.0 s needs 30000
  // steps and fits; 4.5 s needs 33750 and does not. The last argument refuses slow rates whatever
  // the interval.
  const RateContext ctx = Context('1');  // 100 x 32767 / 750000 = 4.37 s
  EXPECT_TRUE(SlowRateAllowed(ctx, 4.0, false));
  EXPECT_FALSE(SlowRateAllowed(ctx, 4.5, false));
  EXPECT_FALSE(SlowRateAllowed(ctx, 0.001, true));
}

TEST(RateRules, DivisorsOfAMaximumRate) {
  const RateContext t0 = Context('0');
  EXPECT_EQ(MaximumRateDivisor(t0, 7500), 100);
  // The nearer rate decides, not the rounded divisor. 750000 / 7460 is 100.5; divisor 100 gives
  // 7500, 40 away, and 101 gives 7425.7, about 34 away.
  EXPECT_EQ(MaximumRateDivisor(t0, 7460), 101) << "7425.7 is nearer than 7500";
  RateContext slow = Context('0');
  slow.sampleClock = 600;
  EXPECT_EQ(MaximumRateDivisor(slow, 250), 2) << "300 and 200 are as near: a tie keeps the lower divisor";
  RateContext series = Context('G');
  EXPECT_EQ(MaximumRateDivisor(series, 1), 128) << "held at the family's limit";
  // Divisor 6 fits 57600 / (16 x 6) = 600. Divisor 1 stands apart: it gives 2400, not the 3600 of
  // that formula, and 700 Hz, which would need about 5.1, is answered with 1. A rate that is too
  // low is held at 128.
  EXPECT_EQ(OtherLettersDivisor(57600, 700), 1);
  EXPECT_DOUBLE_EQ(OtherLettersMaximumRate(57600, 1), 2400);
  EXPECT_EQ(OtherLettersDivisor(57600, 600), 6);
  EXPECT_EQ(OtherLettersDivisor(57600, 1), 128);
  EXPECT_DOUBLE_EQ(OtherLettersMaximumRate(57600, 6), 600);
}

TEST(RateRules, BurstRmsAndHysteresisLimits) {
  // Both ends of the range, 240 and 10000, are accepted.
  for (double ok : {240.0, 10000.0, 5000.0}) EXPECT_TRUE(BurstRateAccepted(ok)) << ok;
  for (double refused : {239.9, 10000.1, 0.0}) EXPECT_FALSE(BurstRateAccepted(refused)) << refused;
  EXPECT_EQ(BurstDivisor(5000), 150);
  EXPECT_EQ(BurstDivisor(240), 3125);

  struct IntCase {
    const char* text;
    unsigned message;
    long value;
  };
  // Below the range gives message 44 and the lower limit as value, above it message 45 and the
  // upper limit. Text that is no whole number gives 46 and 0, and so does a number too long to
  // hold, which is not reported as too large.
  const IntCase ints[] = {{"1", 0, 1}, {"32767", 0, 32767}, {" 12 ", 0, 12}, {"0", 44, 1},
                          {"32768", 45, 32767}, {"1.5", 46, 0}, {"", 46, 0}, {"x", 46, 0},
                          {"99999999999999999999", 46, 0}};
  for (const auto& c : ints) {
    const IntegerField f = CheckIntegerField(c.text, 1, 32767);
    EXPECT_EQ(f.message, c.message) << c.text;
    EXPECT_EQ(f.value, c.value) << c.text;
  }

  // The percentage is stored as a part of 16384 in the bits from 16 up: 99.99 % is 16382.4, kept
  // as 16382, which reads back as 99.99. The slope bit and the low level bits share the word and
  // must come through unchanged.
  const std::uint32_t trigger = kFallingSlopeBit | 0x1234;
  const HysteresisResult top = SetHysteresis(trigger, 99.99);
  EXPECT_EQ(top.message, 0u);
  EXPECT_EQ((top.trigger & kHysteresisMask) >> 16, 16382u);
  EXPECT_EQ(top.trigger & ~kHysteresisMask, trigger) << "level and slope kept";
  EXPECT_EQ(HysteresisText(top.trigger), "99.99");
  EXPECT_EQ(SetHysteresis(trigger, 100).message, 45u);
  EXPECT_EQ(SetHysteresis(trigger, -0.01).message, 44u);
  EXPECT_EQ(HysteresisText(SetHysteresis(0, 0).trigger), " 0.00");

  EXPECT_EQ(FormatWindowTime(0), "0 ms");
  EXPECT_EQ(FormatWindowTime(0.05), "50 ms");
  EXPECT_EQ(FormatWindowTime(2.5), "2.5 sec");
  EXPECT_EQ(RateText(0.5), ".5");
  EXPECT_EQ(RateText(0.005), ".005");
  EXPECT_EQ(RateText(1000), "1000");
}

TEST(FileSizeRules, SizeAndTime) {
  const SizeContext fourChannels{1000, NewFileHeaderBytes(4), 0};
  EXPECT_EQ(NewFileHeaderBytes(4), 256u);
  // 1000 samples a second at two bytes each make 2000 bytes a second, so (368640 - 256) / 2000 =
  // 184.192. The text drops the fraction and shows 3:04.
  EXPECT_DOUBLE_EQ(RecordingSeconds(368640, fourChannels), 184.192);
  EXPECT_EQ(RecordingTimeText(368640, fourChannels), "0:03:04");
  EXPECT_EQ(RecordingTimeText(100, fourChannels), "0:00:00") << "negative time shown as 0";
  EXPECT_EQ(RecordingTimeText(256 + 2000 * 3723, fourChannels), "1:02:03");

  struct TimeCase {
    const char* text;
    std::optional<std::uint64_t> seconds;
  };
  // Each further field multiplies what came before by 60, so 1:2:3 is 3600 + 120 + 3. A fourth
  // field is ignored, and an empty one at the end is dropped, whereas an empty first field refuses
  // the text.
  const TimeCase times[] = {{"1:30", 90}, {"1:2:3", 3723}, {"45", 45}, {"1:2:3:4", 3723},
                            {" 7", 7}, {"1:", 1}, {"", std::nullopt}, {":5", std::nullopt},
                            {"x", std::nullopt}, {"-5", std::nullopt}};
  for (const auto& c : times) EXPECT_EQ(ParseRecordingTime(c.text), c.seconds) << c.text;

  EXPECT_EQ(SizeForTime(90, fourChannels), 256u + 180000u);
  EXPECT_FALSE(SizeForTime(3000000, fourChannels).has_value()) << "beyond 4 GB";
  const SizeContext appending{1000, 0, 4000000000u};
  // 200000 s need 400,000,000 bytes, which would fit alone but not on top of the 4,000,000,000
  // already in the file.
  EXPECT_FALSE(SizeForTime(200000, appending).has_value()) << "the file's data counts";
}

TEST(FileSizeRules, SizeFieldIsCheckedIn64Bits) {
  const SizeContext ctx{1000, NewFileHeaderBytes(4), 0};
  const std::uint64_t largest = LargestKB(ctx);
  // This comes to 4194303 whole KB, the largest entry accepted in the table below.
  EXPECT_EQ(largest, ((std::uint64_t{1} << 32) - 513 - 256) / 1024);
  struct Case {
    const char* text;
    SizeEntry status;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {"360", SizeEntry::ok, 368640},
      {"4194303", SizeEntry::ok, 4194303ull * 1024},
      {"4194304", SizeEntry::tooLarge, 0},  // 4 GiB: wraps to 0 in 32 bits
      {"4194305", SizeEntry::tooLarge, 0},  // would wrap to 1024 in 32 bits
      {"9999999", SizeEntry::tooLarge, 0},
      {"12a", SizeEntry::notANumber, 0},
      {"", SizeEntry::notANumber, 0},
  };
  for (const auto& c : cases) {
    const SizeFieldResult r = ReadSizeField(c.text, ctx);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.bytes, c.bytes) << c.text;
  }
  const SizeContext appending{1000, 0, 4000000000u};
  // 300000 KB are 307,200,000 bytes and pass 4 GiB together with the existing data; 280000 KB end
  // at 4,286,720,000 and still fit.
  EXPECT_EQ(ReadSizeField("300000", appending).status, SizeEntry::tooLarge);
  EXPECT_EQ(ReadSizeField("280000", appending).status, SizeEntry::ok);
}

TEST(FileSizeRules, RoomForTheFile) {
  // Eight fixed bytes, then each annotation with one byte more than its length, counting at most
  // 32 characters: 0, 5 and 40 give 1, 6 and 33.
  EXPECT_EQ(AnnotationReserve({0, 5, 40}), 8u + 1 + 6 + 33);
  struct Case {
    std::uint64_t size, header;
    unsigned channels;
    std::uint64_t freeBytes, reserve;
    unsigned message;
    std::uint64_t kilobytes;
  };
  // The smallest file is the header plus one scan of two bytes a channel, 256 + 8 = 264, so 263 is
  // refused with 22 and the minimum rounded up to 1 KB. Message 47 means too little room once the
  // reserve is taken off: 368700 - 100 is less than 368640. With 50 bytes free the reserve is
  // larger than the space, and the result must be 0, not a wrapped unsigned number.
  const Case cases[] = {
      {368640, 256, 4, 10'000'000, 100, 0, 0},
      {263, 256, 4, 10'000'000, 100, 22, 1},       // below header + one scan
      {2048, 2000, 30, 10'000'000, 100, 22, 3},    // 2060 bytes: rounded up to 3 KB
      {368640, 256, 4, 368700, 100, 47, 360},      // the reserve does not fit
      {368640, 256, 4, 50, 100, 47, 0},
      {368640, 0, 4, 368740, 100, 0, 0},           // exactly enough
  };
  for (const auto& c : cases) {
    const SpaceCheck check = CheckFileSpace(c.size, c.header, c.channels, c.freeBytes, c.reserve);
    EXPECT_EQ(check.message, c.message) << c.size << " " << c.freeBytes;
    EXPECT_EQ(check.kilobytes, c.kilobytes) << c.size << " " << c.freeBytes;
  }
}

}  // namespace
}  // namespace kx::acq
