// Codes 4/5 (frame-length learning, word layouts) and the 'F' family (per-channel inversion,
// digital bits, cut scans).
#include <gtest/gtest.h>

#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {
namespace {

std::vector<uint8_t> Code45Frame(uint32_t bytes, uint8_t fill = 0x10) {
  std::vector<uint8_t> f(bytes, fill);
  f[0] = 0x81;
  return f;
}

struct LearnCase {
  const char* name;
  uint32_t frameBytes;
  uint32_t frames;
  uint16_t channels;  // after the frames and the next frame's first byte
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const LearnCase& c, std::ostream* os) { *os << c.name; }

class Code45LearningTest : public ::testing::TestWithParam<LearnCase> {};

TEST_P(Code45LearningTest, LocksOnlyOnPowerOfTwoLengths) {
  const LearnCase& c = GetParam();
  DecoderRig rig;
  rig.attach(5, 0, {});
  for (uint32_t i = 0; i < c.frames; ++i) rig.feed(Code45Frame(c.frameBytes));
  rig.feed({0x81});
  EXPECT_EQ(rig.view().scanChannels, c.channels);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, Code45LearningTest,
    ::testing::Values(LearnCase{"eight_bytes_before_16th_candidate", 8, 15, 0},
                      LearnCase{"eight_bytes_at_16th_candidate", 8, 16, 4},
                      LearnCase{"six_bytes_never", 6, 200, 0},
                      LearnCase{"two_bytes", 2, 16, 1},
                      LearnCase{"thirty_two_bytes", 32, 16, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// Each attachment learns afresh: neither a length learned nor candidates counted for the
// instrument of the last attachment carry over to the next one.
TEST(Code45, AttachmentForgetsWhatTheLastOneLearned) {
  struct Case {
    const char* name;
    uint32_t firstBytes, firstFrames;  // frames of the first attachment
    uint32_t secondFrames;              // 4-byte frames of the second one
    uint16_t channels;                  // after them and the next frame's first byte
  };
  for (const Case& c : {Case{"locked_length", 8, 20, 16, 2},
                        Case{"counted_candidates", 4, 11, 6, 0},
                        Case{"counted_candidates_lock", 4, 11, 16, 2}}) {
    DecoderRig rig;
    rig.attach(5, 0, {});
    for (uint32_t i = 0; i < c.firstFrames; ++i) rig.feed(Code45Frame(c.firstBytes));
    rig.attach(5, 0, {});
    for (uint32_t i = 0; i < c.secondFrames; ++i) rig.feed(Code45Frame(4));
    rig.feed({0x81});
    EXPECT_EQ(rig.view().scanChannels, c.channels) << c.name;
  }
}

// With the channel count known, the first frame sets the frame length; it counts as a gap while
// acquiring and is dropped otherwise.
TEST(Code45, FirstFrameOfAKnownChannelCountIsAGapOrDropped) {
  for (const bool acquiring : {false, true}) {
    DecoderRig rig;
    rig.attach(5, 2, {kMethodLast, kMethodLast});
    ControlBlock& v = rig.view();
    v.sampleFlagMask = 3;
    if (acquiring) v.controlFlags = ControlFlag::RECORDING | ControlFlag::RESTART;
    rig.feed({0x01, 0x10});              // the tail of a frame joined mid-way
    rig.feed({0x81, 0x10, 0x01, 0x10});  // the first whole frame
    rig.feed({0x81, 0x20, 0x01, 0x20});  // ends the first frame; decoded at its length
    EXPECT_EQ(v.gapCount, acquiring ? 1u : 0u) << acquiring;
    ASSERT_EQ(v.writeIndex, acquiring ? 4 : 2) << acquiring;
    if (acquiring) {
      EXPECT_EQ(rig.sample(0) & 3, 2);
    }
    EXPECT_EQ(rig.sample(v.writeIndex - 2) & ~3, (0x01 << 9) | (0x20 << 2));
  }
}

TEST(Code45, LockedStreamStoresTheWordsOfEachCode) {
  struct Case {
    uint8_t code;
    int16_t expected;
  };
  for (Case c : {Case{5, 576}, Case{4, 832}}) {
    DecoderRig rig;
    rig.attach(c.code, 0, {});
    rig.view().sampleFlagMask = 0;
    rig.view().channelGroupMasks[0] = 0x0F;
    const uint8_t second = c.code == 5 ? 0x10 : 0x50;
    std::vector<uint8_t> frame{0x81, second, 0x81 & 0x7F, second, 0x01, second, 0x01, second};
    frame[2] = 0x01;
    for (int i = 0; i < 17; ++i) rig.feed(frame);
    rig.feed({0x81});
    ASSERT_EQ(rig.view().scanChannels, 4);
    EXPECT_EQ(rig.view().scanPeriod, 24u);
    EXPECT_EQ(rig.sample(0), c.expected) << int(c.code);
    EXPECT_GE(rig.view().writeIndex, 4);
  }
}

// The RMS channels of a code 4/5 stream are known once its channel count is learned.
TEST(Code45, RmsChannelOfALearnedStream) {
  std::vector<uint8_t> methods(256, kMethodLast);
  methods[0] = kMethodRms;
  methods[9] = kMethodRms;  // beyond the learned channels
  DecoderRig rig;
  rig.setup.rmsWindow = 4;
  rig.attach(5, 0, methods);
  rig.view().sampleFlagMask = 0;
  rig.view().channelGroupMasks[0] = 0x0F;
  for (int i = 0; i < 24; ++i) rig.feed(Code45Frame(8));
  ASSERT_EQ(rig.view().scanChannels, 4);
  const uint32_t stored = rig.view().writeIndex;
  ASSERT_GE(stored, 4u * 6);
  EXPECT_EQ(rig.sample(stored - 4), 576) << "RMS of the constant word 576";
}

TEST(Code45, ShortFrameWhileRecordingIsAGapWithOneFlag) {
  DecoderRig rig;
  rig.attach(5, 2, {kMethodLast, kMethodLast});
  ControlBlock& v = rig.view();
  v.sampleFlagMask = 3;
  v.writeIndex = 2;
  rig.feed({0x81, 0x10, 0x01, 0x10});  // the first frame sets the length: 4 bytes
  rig.feed({0x81, 0x10, 0x01, 0x10});  // whole
  v.controlFlags = ControlFlag::RECORDING | ControlFlag::RESTART;
  rig.feed({0x81, 0x10, 0x81});        // cut at 2 bytes: dropped
  rig.feed({0x20, 0x01, 0x20, 0x81});  // whole
  EXPECT_EQ(v.gapCount, 1u);
  ASSERT_EQ(v.writeIndex, 6);
  EXPECT_EQ(rig.sample(4), ((0x01 << 9) | (0x20 << 2)) | 2) << "the whole frame after the gap, flagged";
}

TEST(Code45, PausedDecodingParsesButStoresNothing) {
  DecoderRig rig;
  rig.attach(5, 1, {kMethodLast});
  rig.decoder.setDecodingPaused(true);
  for (int i = 0; i < 5; ++i) rig.feed({0x81, 0x10});
  EXPECT_EQ(rig.view().writeIndex, 0);
  rig.decoder.resetForRun(rig.view());
  EXPECT_FALSE(rig.decoder.decodingPaused());
  for (int i = 0; i < 5; ++i) rig.feed({0x81, 0x10});
  EXPECT_GT(rig.view().writeIndex, 0);
}

TEST(FFamily, InversionBitsFlipBit15OfTheirChannels) {
  DecoderRig rig;
  rig.attach('F', 3, {kMethodLast, kMethodLast, kMethodLast});
  ControlBlock& v = rig.view();
  v.sampleFlagMask = 0;
  setUnipolarScanPositions(v, 0x0002);  // channel 1 is unipolar
  auto bytes = EncodeFScan({0x1230, 0x1230, 0x7FF0});
  auto next = EncodeFScan({0, 0, 0});
  bytes.insert(bytes.end(), next.begin(), next.end());
  rig.feed(bytes);
  ASSERT_EQ(v.writeIndex, 3);
  EXPECT_EQ(rig.sample(0), 0x1230);
  EXPECT_EQ(rig.sample(1), static_cast<int16_t>(0x9230));
  EXPECT_EQ(rig.sample(2), 0x7FF0);
}

TEST(FFamily, DigitalBitOfTheFirstWordBecomesTheFlags) {
  for (bool off : {true, false}) {
    DecoderRig rig;
    rig.attach('F', 1, {kMethodLast});
    rig.view().sampleFlagMask = 3;
    auto bytes = EncodeFScan({0x0100}, off);
    bytes.push_back(0x02);
    rig.feed(bytes);
    EXPECT_EQ(rig.sample(0) & 3, off ? 0 : 3);
  }
}

// Command 25 starts the parser over; the previous run's last scan, whole but still waiting for
// the next scan's first byte, is stored first.
TEST(FFamily, ANewRunKeepsThePreviousRunsLastScan) {
  DecoderRig rig;
  rig.attach('F', 2, {kMethodLast, kMethodLast});
  rig.view().sampleFlagMask = 0;
  auto bytes = EncodeFScan({0x0100, 0x0200});
  auto last = EncodeFScan({0x0300, 0x0400});
  bytes.insert(bytes.end(), last.begin(), last.end());
  rig.feed(bytes);
  ASSERT_EQ(rig.view().writeIndex, 2);
  rig.decoder.resetForRun(rig.view());
  EXPECT_EQ(rig.view().writeIndex, 4);
  EXPECT_EQ(rig.samples(2, 2), (std::vector<int16_t>{0x0300, 0x0400}));
  EXPECT_EQ(rig.view().gapCount, 0u);
}

TEST(FFamily, ScanCutInsideAWordIsAGapWhileRecording) {
  DecoderRig rig;
  rig.attach('F', 2, {kMethodLast, kMethodLast});
  ControlBlock& v = rig.view();
  v.sampleFlagMask = 3;
  v.controlFlags = ControlFlag::RECORDING | ControlFlag::RESTART;
  auto bytes = EncodeFScan({0x0100, 0x0200});
  bytes.push_back(0x06);  // next scan's first byte: frame 1 decoded
  bytes.push_back(0x06);  // new scan while a word is half received
  auto tail = EncodeFScan({0x0300, 0x0400});
  bytes.insert(bytes.end(), tail.begin() + 1, tail.end());
  bytes.push_back(0x06);
  rig.feed(bytes);
  EXPECT_EQ(v.gapCount, 1u);
  ASSERT_EQ(v.writeIndex, 4) << "the cut scan is not stored";
  EXPECT_EQ(rig.sample(2), 0x0300 | 2);
  EXPECT_EQ(rig.sample(3), 0x0400 | 2);
}

}  // namespace
}  // namespace kx::stream::testing
