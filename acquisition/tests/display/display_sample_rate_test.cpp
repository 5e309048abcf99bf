// Sample-rate set-up: bounds and warnings per device family, the divisor of the families
// without a burst clock, the burst search, and the compression and skip arithmetic.
#include "acquisition/display/sample_rate.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

RateDevice Device(std::uint8_t letter, unsigned channels = 1) {
  RateDevice d;
  const DeviceLetters l = ClassifyDeviceLetter(letter);
  d.code = l.workingLetter;
  d.groups = l.groups;
  d.channels = channels;
  d.baudBitsPerSecond = 9600;
  return d;
}

TEST(DisplaySampleRate, BoundsAndWarningsPerFamily) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    unsigned channels;
    double maxThroughput;
    std::uint32_t minDivisor;
    double request, bounded;
    std::vector<RateWarning> warnings;
  } cases[] = {
      {"above the maximum", 'P', 1, 600, 1, 1000, 600, {{RateWarningId::reduced, "600"}}},
      {"exactly the maximum", 'P', 1, 600, 1, 600, 600, {}},
      {"above by less than the factor", 'P', 1, 600, 1, 600 * 1.0000000000000002, 600, {}},
      {"below the minimum", 'P', 1, 600, 1, 0.001, 600.0 / 32767, {{RateWarningId::raised, ".018311"}}},
      {"per channel, code d", 'd', 4, 1000, 2, 2000, 1000, {{RateWarningId::reducedPerChannel, "250"}}},
      {"per channel, type 1", '1', 4, 600, 1, 4 * 1125000.0, 3000000, {{RateWarningId::reducedPerChannel, "750000"}}},
      {"type 1, same text: silent", '1', 4, 600, 1, 4 * 750000.04, 3000000, {}},
      {"burst family maximum", ':', 1, 600, 4, 1e7, 14745600.0 / 4, {{RateWarningId::reduced, "3686400"}}},
      {"burst family minimum", 'G', 1, 600, 1, 0.1, 14400.0 / 32767, {{RateWarningId::raised, ".4394665"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RateState s;
    s.maxThroughput = c.maxThroughput;
    s.minDivisor = c.minDivisor;
    s.requestedRate = c.request;
    const RateResult r = ApplySampleRate(s, Device(c.letter, c.channels), false);
    EXPECT_DOUBLE_EQ(s.shownRate, c.bounded);
    EXPECT_EQ(r.warnings, c.warnings);
    RateState quiet;
    quiet.maxThroughput = c.maxThroughput;
    quiet.minDivisor = c.minDivisor;
    quiet.requestedRate = c.request;
    EXPECT_TRUE(ApplySampleRate(quiet, Device(c.letter, c.channels), true).warnings.empty());
  }
}

TEST(DisplaySampleRate, DivisorOfFamiliesWithoutBurstClock) {
  // The maximum is the line's own (baud / bits per sample), as start-up sets it.
  struct Case {
    std::uint8_t letter;
    double baud, request;
    std::uint32_t divisor;
  } cases[] = {
      {'P', 14400, 100, 6},      // 600 a second: 14400 / (24 x 100) = 6 exactly
      {'Z', 9600, 100, 5},       // 480: 4.8 -> 4; 480/5 = 96 is nearer 100 than 480/4 = 120
      {0x14, 9600, 100, 3},      // 300: 3; 300/3 = 100 exactly
      {0x1E, 9600, 150, 3},      // 400: 2.67 -> 2; 400/3 = 133 is nearer 150 than 200
      {'Z', 9600, 480, 1},       // below 1 is taken as 1
      {'Z', 2000000, 100000.0 / 32767, 32767},  // never beyond 32767
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " " << c.request);
    RateState s;
    s.requestedRate = c.request;
    s.maxThroughput = c.baud / LinkBitsPerSample(c.letter);
    RateDevice d = Device(c.letter);
    d.baudBitsPerSecond = c.baud;
    const RateResult r = ApplySampleRate(s, d, true);
    EXPECT_EQ(s.rateDivisor, c.divisor);
    EXPECT_DOUBLE_EQ(r.throughput / s.rateDivisor, c.baud / LinkBitsPerSample(c.letter) / c.divisor);
  }
}

// A line family streams at its line's speed (baud / bits per sample) whatever maximum the user
// set: the rate the divisor gives is that speed over the divisor, and never above the maximum.
TEST(DisplaySampleRate, LineFamiliesDivideTheirLinesSpeedWithinTheMaximumSet) {
  struct Case {
    std::uint8_t letter;
    double baud, maximum, request;
    std::uint32_t divisor;
  } cases[] = {
      {'Z', 4800, 100, 50, 5},   // line 240: 4.8 -> 4 (60), 5 (48) is nearer 50
      {'Z', 4800, 100, 100, 3},  // 240 / 2 = 120 would pass the maximum: 3 (80)
      {'2', 9600, 400, 120, 4},  // line 480: 480 / 4 = 120
      {'2', 9600, 400, 400, 2},  // 480 passes 400: 2 (240)
      {'P', 9600, 200, 200, 2},  // line 400: 2 (200), the maximum exactly
      {0x14, 9600, 250, 250, 2}, // line 300 passes 250: 2 (150)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " " << c.maximum << " " << c.request);
    RateState s;
    s.maxThroughput = c.maximum;
    s.requestedRate = c.request;
    RateDevice d = Device(c.letter);
    d.baudBitsPerSecond = c.baud;
    const RateResult r = ApplySampleRate(s, d, true);
    EXPECT_EQ(s.rateDivisor, c.divisor);
    const double made = c.baud / LinkBitsPerSample(c.letter) / s.rateDivisor;
    EXPECT_DOUBLE_EQ(r.throughput / s.rateDivisor, made) << "the rate the line makes";
    EXPECT_LE(made, c.maximum * (1 + 1e-12));
  }
  // The module chain and the F family make the maximum set for them.
  RateState chain;
  chain.maxThroughput = 10;  // 4 channels, five frames a second over divisor 2
  chain.minDivisor = 2;
  chain.requestedRate = 5;
  const RateResult r = ApplySampleRate(chain, Device('d', 4), true);
  EXPECT_EQ(chain.rateDivisor, 2u);
  EXPECT_DOUBLE_EQ(r.throughput, 10.0);
}

TEST(DisplaySampleRate, BurstSearchDoublesItsRangeUntilTheQuotientFits) {
  EXPECT_EQ(SearchBurstPair(147456, 1), (std::pair<std::uint32_t, std::uint32_t>{8, 18432}));
  EXPECT_EQ(SearchBurstPair(14400, 1), (std::pair<std::uint32_t, std::uint32_t>{1, 14400}));
  // No exact hit: the smallest remainder (rounded to the nearer quotient) wins, earlier d on ties.
  EXPECT_EQ(SearchBurstPair(101, 4), (std::pair<std::uint32_t, std::uint32_t>{4, 25}));
  EXPECT_EQ(SearchBurstPair(103, 4), (std::pair<std::uint32_t, std::uint32_t>{4, 26}));

  RateState s;
  s.requestedRate = 100;
  RateDevice d = Device(':');
  const RateResult r = ApplySampleRate(s, d, true);
  EXPECT_TRUE(r.burst);
  EXPECT_EQ(s.burstValue, 8u);
  EXPECT_EQ(s.rateDivisor, 18432u);
  EXPECT_EQ(r.listDivisor, 8u);
  EXPECT_DOUBLE_EQ(s.maxThroughput, 14745600.0 / 8);
  EXPECT_DOUBLE_EQ(s.maxThroughput / s.rateDivisor, 100.0);
}

TEST(DisplaySampleRate, CompressionSkipAndTicks) {
  struct Case {
    std::uint32_t c, k, compression;
  } cases[] = {{1, 1, 1}, {3, 4, 3}, {3, 5, 6}, {3, 0, 3}, {2, 3, 4}, {1, 65537, 65536}};
  for (const Case& c : cases) EXPECT_EQ(DisplayCompressionFor(c.c, c.k), c.compression) << c.c << " " << c.k;
  EXPECT_EQ(SkipColumnsFor(10, 3), 4u);
  EXPECT_EQ(SkipColumnsFor(1, 3), 1u);
  EXPECT_EQ(SkipColumnsFor(0, 0), 1u);
  EXPECT_EQ(SamplesPerTickFor(1000, 5, false, false), 15u);
  EXPECT_EQ(SamplesPerTickFor(1000, 5, false, true), 54u);
  EXPECT_EQ(SamplesPerTickFor(1000, 5, true, false), 78u);
  RateState s;
  s.maxThroughput = 600;
  s.rateDivisor = 3;
  EXPECT_DOUBLE_EQ(PerChannelRate(s, 2), 100.0);
  EXPECT_DOUBLE_EQ(PerChannelRate(s, 0), 0.0);
}

}  // namespace
}  // namespace kx::acq
