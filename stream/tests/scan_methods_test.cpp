// Acquisition methods over an averaging count of 4: sum, maximum, minimum, last value, RMS
// and frequency, and the integer square root behind RMS.
#include <gtest/gtest.h>

#include "stream/integer_sqrt.h"
#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {
namespace {

// Feeds the scans (words per channel) and one more first byte, so every scan is complete.
void FeedScans(DecoderRig& rig, const std::vector<std::vector<uint16_t>>& scans) {
  std::vector<uint8_t> bytes;
  for (const auto& s : scans) {
    auto b = EncodeBinaryScan(s);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  bytes.push_back(0x04);
  rig.feed(bytes);
}

uint16_t W(int value) { return static_cast<uint16_t>(static_cast<int16_t>(value)); }

TEST(ScanMethods, SumMaxMinLastOverFourFrames) {
  DecoderRig rig;
  rig.attach('6', 4, {kMethodSum, kMethodMax, kMethodMin, kMethodLast}, 4);
  rig.view().sampleFlagMask = 0;
  FeedScans(rig, {{W(160), W(-320), W(480), W(16)},
                  {W(320), W(640), W(-480), W(32)},
                  {W(480), W(-160), W(160), W(48)},
                  {W(640), W(16), W(0), W(-64)}});
  ASSERT_EQ(rig.view().writeIndex, 4);
  EXPECT_EQ(rig.samples(0, 4), (std::vector<int16_t>{400, 640, -480, -64}));
}

TEST(ScanMethods, AveragingCountIsTakenOnRestartAndZeroKeepsIt) {
  DecoderRig rig;
  rig.attach('6', 1, {kMethodSum}, 2);
  rig.view().sampleFlagMask = 0;
  FeedScans(rig, {{W(160)}, {W(320)}});
  EXPECT_EQ(rig.view().writeIndex, 1);
  EXPECT_EQ(rig.sample(0), 240);
  rig.view().averageCount = 0;
  rig.view().controlFlags |= ControlFlag::RESTART;
  FeedScans(rig, {{W(160)}, {W(160)}});
  EXPECT_EQ(rig.decoder.averagingCount(), 2);
  EXPECT_EQ(rig.view().controlFlags & ControlFlag::RESTART, 0);
}

struct RmsCase {
  const char* name;
  std::vector<int> values;
  int16_t expected;
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const RmsCase& c, std::ostream* os) { *os << c.name; }

class RmsTest : public ::testing::TestWithParam<RmsCase> {};

TEST_P(RmsTest, RootMeanSquareOfTheWindow) {
  const RmsCase& c = GetParam();
  DecoderRig rig;
  rig.setup.rmsWindow = 4;
  rig.attach('6', 1, {kMethodRms}, 4);
  rig.view().sampleFlagMask = 0;
  std::vector<std::vector<uint16_t>> scans;
  for (int v : c.values) scans.push_back({W(v)});
  FeedScans(rig, scans);
  ASSERT_EQ(rig.view().writeIndex, 1);
  EXPECT_EQ(rig.sample(0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RmsTest,
    ::testing::Values(RmsCase{"constant_80", {80, 80, 80, 80}, 80},
                      RmsCase{"alternating_80", {80, -80, 80, -80}, 80},
                      RmsCase{"zero", {0, 0, 0, 0}, 0},
                      RmsCase{"full_scale_negative", {-32768, -32768, -32768, -32768}, 32767},
                      RmsCase{"three_four", {48, 64, 48, 64}, 56}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the channels of the scan list take part: an RMS or frequency method left in a slot
// beyond the list must not share the windows of the channels that are scanned.
TEST(ScanMethods, MethodSlotsBeyondTheScanListAreIgnored) {
  std::vector<uint8_t> methods(256, kMethodSum);
  methods[0] = kMethodRms;
  methods[5] = kMethodRms;
  methods[7] = kMethodFrequency;
  DecoderRig rig;
  rig.setup.rmsWindow = 4;
  rig.attach('6', 2, methods, 4);
  rig.view().sampleFlagMask = 0;
  std::vector<std::vector<uint16_t>> scans(12, {W(80), W(160)});
  FeedScans(rig, scans);
  ASSERT_EQ(rig.view().writeIndex, 6);
  EXPECT_EQ(rig.samples(0, 6), (std::vector<int16_t>{80, 160, 80, 160, 80, 160}));
}

TEST(IntegerSqrt48, Table) {
  struct Case {
    uint64_t in;
    int32_t out;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{6400, 80},
                 Case{6399, 79}, Case{1073676289, 32767}, Case{uint64_t{1} << 30, 32767},
                 Case{uint64_t{1} << 40, 32767}}) {
    EXPECT_EQ(IntegerSqrt48(c.in), c.out) << c.in;
  }
}

TEST(FrequencyMethod, SquareWaveCrossingEveryEightFrames) {
  DecoderRig rig;
  rig.setup.f2vWindow = 1;
  rig.setup.f2vTrigger = (100u << 16) | 0;  // level 0, hysteresis 100, rising
  rig.attach('6', 1, {kMethodFrequency}, 4);
  rig.view().sampleFlagMask = 0;
  std::vector<std::vector<uint16_t>> scans;
  for (int frame = 0; frame < 96; ++frame) scans.push_back({W((frame / 8) % 2 ? 1600 : -1600)});
  FeedScans(rig, scans);
  ASSERT_EQ(rig.view().writeIndex, 24);
  // From frame 24 on the rate is 0x20000 / 16 = 8192, stored with bit 15 flipped.
  for (uint32_t i = 6; i < 24; ++i) EXPECT_EQ(rig.sample(i), static_cast<int16_t>(8192 ^ 0x8000));
}

TEST(FrequencyMethod, FallingEdgesAndWiderWindow) {
  DecoderRig rig;
  rig.setup.f2vWindow = 32;
  rig.setup.f2vTrigger = (1u << 30) | (100u << 16);
  rig.attach('6', 1, {kMethodFrequency}, 4);
  rig.view().sampleFlagMask = 0;
  std::vector<std::vector<uint16_t>> scans;
  for (int frame = 0; frame < 160; ++frame) scans.push_back({W((frame / 8) % 2 ? -1600 : 1600)});
  FeedScans(rig, scans);
  EXPECT_EQ(rig.sample(39), static_cast<int16_t>(8192 ^ 0x8000));
}

TEST(FrequencyMethod, ZeroGainCalibrationDoesNotStopTheDetector) {
  DecoderRig rig;
  rig.setup.f2vWindow = 1;
  rig.setup.f2vTrigger = (100u << 16);
  rig.attach(':', 1, {kMethodFrequency}, 4);  // T0 family, calibration copy all zero
  rig.view().sampleFlagMask = 0;
  std::vector<std::vector<uint16_t>> scans;
  for (int frame = 0; frame < 64; ++frame) scans.push_back({W((frame / 8) % 2 ? 1600 : -1600)});
  FeedScans(rig, scans);
  EXPECT_EQ(rig.view().writeIndex, 16);
  EXPECT_EQ(rig.sample(15), static_cast<int16_t>(8192 ^ 0x8000));
}

TEST(Calibration, T0OffsetAndGainAreAppliedAndOutOfRangeIndexesStayRaw) {
  DecoderRig rig;
  auto& b = rig.setup.calibration.bytes;
  // Index 0: offset 16, gain 0x4000 (one half).
  b[4] = 16;
  b[84] = 0x00;
  b[85] = 0x40;
  rig.setup.channelWords = {0x0000, 0x0F03};  // second word: index 3 x 10 + 15 = 45
  rig.attach(':', 2, {kMethodLast, kMethodLast});
  rig.view().sampleFlagMask = 0;
  FeedScans(rig, {{W(320), W(320)}});
  EXPECT_EQ(rig.sample(0), 168);
  EXPECT_EQ(rig.sample(1), 320);
}

}  // namespace
}  // namespace kx::stream::testing
