// Binary families: word layout per resolution mask, digital flag bits, gap counting and the
// ring write with wrap and the cut at armIndex.
#include <gtest/gtest.h>

#include "stream/ring_writer.h"
#include "stream/tests/support/decoder_rig.h"

namespace kx::stream::testing {
namespace {

constexpr uint8_t kLast = kMethodLast;
constexpr uint8_t kSum = kMethodSum;

struct WordCase {
  const char* name;
  uint8_t code;
  uint8_t a, b;
  int16_t expected;
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class BinaryWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(BinaryWordTest, FirstWordDecodesByMask) {
  const WordCase& c = GetParam();
  DecoderRig rig;
  rig.attach(c.code, 1, {kLast});
  rig.view().sampleFlagMask = 0;
  rig.feed({c.a, c.b, c.a});  // the next scan's first byte completes the frame
  EXPECT_EQ(rig.sample(0), c.expected);
  EXPECT_EQ(rig.view().writeIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, BinaryWordTest,
    ::testing::Values(WordCase{"mask_f0_edge", '-', 0x7E, 0x81, 0x00E0},
                      WordCase{"mask_f8_top", '6', 0xFE, 0xFF, 0x7FF0},
                      WordCase{"mask_f8_negative", '6', 0xFE, 0x01, -32272},
                      WordCase{"mask_fe_fine", '7', 0xFE, 0x81, 0x01FC},
                      WordCase{"mask_80_unflagged", 'P', 0xFE, 0x81, 0x0100},
                      WordCase{"zero_inverts_to_min", '6', 0x00, 0x81, 0x0000},
                      WordCase{"b_sign_bit", '6', 0x00, 0x83, 0x0200}),
    [](const auto& info) { return std::string(info.param.name); });

struct DigitalCase {
  const char* name;
  uint8_t code;
  uint8_t a;
  uint8_t storageFlags;
  int16_t flags;
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const DigitalCase& c, std::ostream* os) { *os << c.name; }

class BinaryDigitalTest : public ::testing::TestWithParam<DigitalCase> {};

TEST_P(BinaryDigitalTest, DigitalBitsBecomeSampleFlags) {
  const DigitalCase& c = GetParam();
  DecoderRig rig;
  rig.attach(c.code, 1, {kLast});
  rig.view().sampleFlagMask = 3;
  rig.view().storageFlags = c.storageFlags;
  rig.feed({c.a, 0x81, c.a});
  EXPECT_EQ(rig.sample(0) & 3, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Families, BinaryDigitalTest,
    ::testing::Values(DigitalCase{"base_bit2_clear", '6', 0x40, 0, 3},
                      DigitalCase{"base_bit2_set", '6', 0x44, 0, 0},
                      DigitalCase{"dash_inputs_10", '-', 0x42, 0, 2},
                      DigitalCase{"dash_inputs_00", '-', 0x40, 0, 3},
                      DigitalCase{"t0_bit2", ':', 0x44, 0, 1},
                      DigitalCase{"t0_bit1", ':', 0x42, 0, 2},
                      DigitalCase{"x91_without_remote_mode", 'G', 0x46, 0, 0},
                      DigitalCase{"x91_remote_event_mode", 'G', 0x46, 0x10, 3},
                      DigitalCase{"unflagged_outside_remote_modes", 'Z', 0x40, 0, 0},
                      DigitalCase{"unflagged_bit1_clear", 'Z', 0x40, 0x20, 3},
                      DigitalCase{"unflagged_bit1_set", 'Z', 0x42, 0x20, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two channels while recording: a full scan, then one that lost bytes as the case says, then a
// full one. The damaged scan is never stored: the ring holds the two whole scans and the one
// after the gap carries flag 2, also while a display restart is pending (the live display
// leaves that request set).
struct CutCase {
  const char* name;
  std::vector<uint8_t> cutScan;
  uint32_t gaps;
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> ScanWithExtraWord() {
  std::vector<uint8_t> bytes = EncodeBinaryScan({0x0500, 0x0600});
  bytes.insert(bytes.end(), {0x05, 0x81});
  return bytes;
}

class BinaryCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(BinaryCutTest, DamagedScansAreDroppedCountedAndFlagged) {
  const CutCase& c = GetParam();
  for (const uint8_t pending : {uint8_t{0}, ControlFlag::displayRestart}) {
    DecoderRig rig;
    rig.attach('6', 2, {kLast, kLast});
    ControlBlock& v = rig.view();
    v.sampleFlagMask = 3;
    v.controlFlags = static_cast<uint8_t>(ControlFlag::RECORDING | ControlFlag::RESTART | pending);
    std::vector<uint8_t> bytes = EncodeBinaryScan({0x0100, 0x0200});
    bytes.insert(bytes.end(), c.cutScan.begin(), c.cutScan.end());
    for (uint8_t b : EncodeBinaryScan({0x0300, 0x0400})) bytes.push_back(b);
    bytes.push_back(0x04);
    rig.feed(bytes);
    EXPECT_EQ(v.gapCount, c.gaps) << int(pending);
    ASSERT_EQ(v.writeIndex, 4) << "the damaged scan is not stored " << int(pending);
    EXPECT_EQ(rig.samples(0, 4), (std::vector<int16_t>{0x0100, 0x0200, 0x0300 | 2, 0x0400 | 2})) << int(pending);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, BinaryCutTest,
    ::testing::Values(CutCase{"mid_word", {0x04, 0x81, 0x05}, 2},
                      CutCase{"between_words", {0x04, 0x81}, 1},
                      CutCase{"cut_after_its_first_byte", {0x04}, 2},
                      CutCase{"extra_word", ScanWithExtraWord(), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryParser, ShortFramesOutsideRecordingAreDroppedWithoutGap) {
  DecoderRig rig;
  rig.attach('6', 2, {kLast, kLast});
  std::vector<uint8_t> bytes = EncodeBinaryScan({0x0100, 0x0200});
  bytes.insert(bytes.end(), {0x04, 0x81});
  for (uint8_t b : EncodeBinaryScan({0x0300, 0x0400})) bytes.push_back(b);
  bytes.push_back(0x04);
  rig.feed(bytes);
  EXPECT_EQ(rig.view().gapCount, 0u);
  EXPECT_EQ(rig.view().writeIndex, 4);
  EXPECT_EQ(rig.sample(2), 0x0300);
}

// A start takes the new set-up but keeps the parser: the previous run's last scan, complete
// only when the next scan's first byte arrives, is stored then, under the method the channel
// has now.
TEST(BinaryParser, ANewRunKeepsThePreviousRunsLastScan) {
  DecoderRig rig;
  rig.attach('6', 2, {kMethodMax, kMethodMax});
  rig.view().sampleFlagMask = 0;
  std::vector<uint8_t> bytes = EncodeBinaryScan({0x0100, 0x0200});
  for (uint8_t b : EncodeBinaryScan({0x0300, 0x0400})) bytes.push_back(b);
  rig.feed(bytes);
  ASSERT_EQ(rig.view().writeIndex, 2);

  rig.setup.methods[0] = kMethodSum;
  rig.decoder.newRun(rig.setup, rig.view());
  bytes = EncodeBinaryScan({0x0500, 0x0600});
  bytes.push_back(0x04);
  rig.feed(bytes);
  ASSERT_EQ(rig.view().writeIndex, 6);
  EXPECT_EQ(rig.samples(0, 6), (std::vector<int16_t>{0x0100, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600}));
  EXPECT_EQ(rig.view().gapCount, 0u);
}

// The end of a run stores its last scan, which holds all its words: a stray byte before the
// next run (a late echo, bit 0 set) cannot drop it any more. A scan cut short by the stop is
// left to be cut by the next run's first byte, as before.
TEST(BinaryParser, TheEndOfARunStoresItsLastScan) {
  DecoderRig rig;
  rig.attach('6', 2, {kLast, kLast});
  rig.view().sampleFlagMask = 0;
  rig.feed(EncodeBinaryScan({0x0100, 0x0200}));
  ASSERT_EQ(rig.view().writeIndex, 0) << "complete only once the run ends or the next scan begins";
  rig.decoder.finishRun(rig.view(), rig.ring.data());
  ASSERT_EQ(rig.view().writeIndex, 2);
  std::vector<uint8_t> bytes{'1'};
  for (uint8_t b : EncodeBinaryScan({0x0300, 0x0400})) bytes.push_back(b);
  bytes.push_back(0x04);
  rig.feed(bytes);
  EXPECT_EQ(rig.samples(0, 4), (std::vector<int16_t>{0x0100, 0x0200, 0x0300, 0x0400}));

  rig.feed({0x04});  // a scan cut after its first byte
  rig.decoder.finishRun(rig.view(), rig.ring.data());
  EXPECT_EQ(rig.view().writeIndex, 4);
  EXPECT_EQ(rig.view().gapCount, 0u);
}

TEST(BinaryParser, ExtraWordEndsTheFrameAsAGap) {
  DecoderRig rig;
  rig.attach('6', 1, {kLast});
  ControlBlock& v = rig.view();
  v.controlFlags = ControlFlag::RECORDING | ControlFlag::RESTART;
  v.sampleFlagMask = 3;
  rig.feed({0x04, 0x83, 0x05});  // one word too many: its start was lost
  EXPECT_EQ(v.gapCount, 1u);
  EXPECT_EQ(v.writeIndex, 0) << "the frame is dropped";
  rig.feed({0x04, 0x87, 0x04});
  EXPECT_EQ(v.writeIndex, 1);
  EXPECT_EQ(rig.sample(0), 0x0600 | 2) << "the next scan carries the gap flag";
}

TEST(BinaryParser, ChannelCountBeyondTheLargestFrameIsNotDecoded) {
  DecoderRig rig;
  rig.attach('G', 17, {});
  rig.view().scanChannels = 40;  // written by another process
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4; ++i) {
    auto scan = EncodeBinaryScan(std::vector<uint16_t>(40, 0x0100));
    bytes.insert(bytes.end(), scan.begin(), scan.end());
  }
  rig.feed(bytes);
  EXPECT_EQ(rig.view().writeIndex, 0);
}

TEST(BinaryParser, SeventeenChannel91xFrameIsWhole) {
  DecoderRig rig;
  std::vector<uint8_t> methods(17, kLast);
  rig.attach('G', 17, methods);
  rig.setup.calibration.bytes.fill(0);
  // Unit gain for every 91x gain index.
  for (uint32_t i = 0; i < 80; ++i) {
    rig.setup.calibration.bytes[4 + 2 * i] = 0x00;
    rig.setup.calibration.bytes[5 + 2 * i] = 0x80;
  }
  rig.decoder.attach(rig.setup, rig.view());
  rig.view().controlFlags = ControlFlag::RESTART;
  std::vector<uint16_t> words;
  for (uint16_t i = 0; i < 17; ++i) words.push_back(static_cast<uint16_t>(0x0100 * (i + 1)));
  auto bytes = EncodeBinaryScan(words, 0);
  bytes.push_back(0x00);
  rig.feed(bytes);
  ASSERT_EQ(rig.view().writeIndex, 17);
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(rig.sample(i), static_cast<int16_t>(words[i]));
}

// A kept value is built aside and copied into the ring; a plain sum of one frame is built in
// the ring where it fits in one piece: both stores must place, cut and wrap scans alike.
constexpr uint8_t kRingMethods[] = {kLast, kSum};

TEST(BinaryRing, ArmIndexOneAheadDropsTheScanAndCountsAGap) {
  for (const uint8_t method : kRingMethods) {
    SCOPED_TRACE(int{method});
    DecoderRig rig;
    rig.attach('6', 2, {method, method});
    ControlBlock& v = rig.view();
    v.writeIndex = 10;
    v.armIndex = 11;
    // armIndex stays while recording
    v.controlFlags = ControlFlag::RECORDING | ControlFlag::RESTART;
    auto bytes = EncodeBinaryScan({0x0100, 0x0200});
    bytes.push_back(0x04);
    rig.feed(bytes);
    EXPECT_EQ(v.writeIndex, 10);
    EXPECT_EQ(v.gapCount, 1u);
    EXPECT_EQ(rig.sample(10), 0) << "nothing of the dropped scan is written";
  }
}

TEST(BinaryRing, RampWrapsTheRingExactlyAndCalcChanSeesWrappedScansWhole) {
  for (const uint8_t method : kRingMethods) {
    SCOPED_TRACE(int{method});
    DecoderRig rig;
    rig.attach('6', 3, {method, method, method});
    ControlBlock& v = rig.view();
    v.ringSamples = 10;  // 3 channels: scans straddle the end of the ring
    v.armIndex = 5;
    uint16_t value = 0;
    rig.calcChanScans.clear();
    for (int scan = 0; scan < 12; ++scan) {
      std::vector<uint16_t> words;
      for (int ch = 0; ch < 3; ++ch) words.push_back(static_cast<uint16_t>(16 * value++));
      rig.feed(EncodeBinaryScan(words));
    }
    rig.feed({0x04});
    // 12 scans of 3 = 36 samples over a 10-sample ring: 3 wraps, index 6.
    EXPECT_EQ(v.wrapCount, 3u);
    EXPECT_EQ(v.writeIndex, 6);
    for (uint32_t i = 0; i < 10; ++i) {
      const uint32_t sampleNumber = i < 6 ? 30 + i : 20 + i;
      EXPECT_EQ(rig.sample(i), static_cast<int16_t>(16 * sampleNumber)) << i;
    }
    ASSERT_EQ(rig.calcChanScans.size(), 12u);
    EXPECT_EQ(rig.calcChanScans[3], (std::vector<int16_t>{16 * 9, 16 * 10, 16 * 11}));
  }
}

TEST(BinaryRing, CalcChanChangesOfAWrappedScanReachTheRing) {
  for (const uint8_t method : kRingMethods) {
    SCOPED_TRACE(int{method});
    DecoderRig rig;
    rig.decoder.setHooks(DecoderHooks{nullptr,
                                      [](int16_t* scan, uint32_t count) {
                                        for (uint32_t i = 0; i < count; ++i) scan[i] += 4;
                                      },
                                      nullptr});
    rig.attach('6', 2, {method, method});
    ControlBlock& v = rig.view();
    v.ringSamples = 5;
    v.writeIndex = 4;
    v.armIndex = 3;
    v.controlFlags = ControlFlag::RECORDING | ControlFlag::RESTART;
    auto bytes = EncodeBinaryScan({0x0100, 0x0200});
    bytes.push_back(0x04);
    rig.feed(bytes);
    EXPECT_EQ(rig.sample(4), 0x0104);
    EXPECT_EQ(rig.sample(0), 0x0204);
    EXPECT_EQ(v.writeIndex, 1);
    EXPECT_EQ(v.wrapCount, 1u);
  }
}

// The room the ring tells a producer that waits for it is exactly what the store then takes:
// scans of n samples, one after another, fit while they lie within it, and the next one is cut
// at armIndex. Around the ring's end and an armIndex of 0 too.
TEST(BinaryRing, TheRoomToldIsWhatTheStoreTakes) {
  struct Case {
    uint16_t writeIndex, armIndex;
    uint32_t room;
  };
  for (const Case& c : {Case{0, 0, 9}, Case{4, 4, 9}, Case{2, 7, 4}, Case{7, 2, 4}, Case{3, 0, 6},
                        Case{9, 0, 0}, Case{5, 6, 0}, Case{6, 5, 8}}) {
    for (const uint32_t n : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "write " << c.writeIndex << ", arm " << c.armIndex << ", scans of " << n);
      ControlBlock v{};
      v.ringSamples = 10;
      v.writeIndex = c.writeIndex;
      v.armIndex = c.armIndex;
      ASSERT_EQ(RoomSamples(v), c.room);
      std::vector<int16_t> ring(10), scan(n, 1);
      uint32_t stored = 0;
      while (stored < 20 && WriteScan(v, ring.data(), scan, nullptr)) stored += n;
      EXPECT_EQ(stored, c.room / n * n);
    }
  }
}

}  // namespace
}  // namespace kx::stream::testing
