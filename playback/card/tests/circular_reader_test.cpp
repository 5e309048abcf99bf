// Logical order of card recordings: the circular mapping, every logical scan of a complete
// circular recording read through blocks of 512 and 32768 bytes (blocks that straddle the
// physical end of the data included), plain reading in the other states, and a long operation
// over a wrapping recording that goes on at its start.
#include "playback/card/circular_reader.h"

#include <gtest/gtest.h>

#include "playback/card/tests/support/card_test_env.h"
#include "playback/file/sample_reader.h"
#include "playback/file/sample_stepper.h"

namespace kx::pb::card::test {
namespace {

class CircularOrder : public CardFileTest {};

TEST_F(CircularOrder, LogicalScansMapToPhysicalScansFromTheWritePosition) {
  CardFixture f;
  f.recordingState = 0xC0;
  f.samples = CardSamples(4, 80);
  f.writePosition = 30;
  ASSERT_EQ(Open(f), 0) << LastBox();
  const auto scanAt = [](std::uint64_t scan) { return 1536 + 8 * scan; };
  EXPECT_EQ(MapCircularOffset(state, scanAt(0)), scanAt(30));
  EXPECT_EQ(MapCircularOffset(state, scanAt(49) + 6), scanAt(79) + 6);
  EXPECT_EQ(MapCircularOffset(state, scanAt(50)), scanAt(0));
  EXPECT_EQ(MapCircularOffset(state, scanAt(79)), scanAt(29));
}

TEST_F(CircularOrder, EveryLogicalScanReadsThePhysicalScanAfterTheWritePosition) {
  struct Case {
    const char* what;
    unsigned channels, scans, writePosition;
    bool smallBlocks;
  };
  // Three channels make 6-byte scans, so scans straddle the block boundaries and the physical end.
  const std::vector<Case> cases = {
      {"512-byte blocks", 3, 7000, 2345, true},
      {"32768-byte blocks", 3, 7000, 2345, false},
      {"32768-byte blocks, a ring smaller than a block", 3, 1000, 777, false},
      {"write position 0", 2, 3000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardFixture f;
    f.channels = c.channels;
    f.recordingState = 0xC0;
    f.samples = CardSamples(c.channels, c.scans);
    f.writePosition = c.writePosition;
    f.entries = {-5, -9};  // a trailer after the ring must never be read as data
    ASSERT_EQ(Open(f), 0) << LastBox();
    SampleBlockBuffer buffer;
    buffer.setSmallBlocks(c.smallBlocks);
    std::size_t wrong = 0;
    for (unsigned k = 0; k < c.scans; ++k) {
      for (unsigned ch = 0; ch < c.channels; ++ch) {
        const std::int16_t expected = CardSample(c.channels, (k + c.writePosition) % c.scans, ch);
        if (SampleWordAt(state, buffer, std::int64_t{k} * c.channels + ch) != expected && ++wrong < 5) {
          ADD_FAILURE() << "logical scan " << k << " channel " << ch;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

TEST_F(CircularOrder, GrowingAndWrappingRecordingsReadInPhysicalOrder) {
  for (std::uint8_t recordingState : {std::uint8_t{0x40}, std::uint8_t{0x80}}) {
    SCOPED_TRACE(static_cast<int>(recordingState));
    CardFixture f;
    f.recordingState = recordingState;
    f.samples = CardSamples(4, 500);
    f.dataBytes = recordingState == 0x80 ? 4000u : 0u;
    f.writePosition = 300;
    ASSERT_EQ(Open(f), 0) << LastBox();
    SampleBlockBuffer buffer;
    buffer.setSmallBlocks(true);
    const unsigned scans = recordingState == 0x40 ? 300 : 500;
    EXPECT_EQ(state.totalScans(), scans);
    for (unsigned k = 0; k < scans; k += 7) EXPECT_EQ(SampleWordAt(state, buffer, 4 * k + 1), CardSample(4, k, 1)) << k;
    CloseFileLayer(state);
  }
}

TEST_F(CircularOrder, ALongOperationOverAWrappingRecordingGoesOnAtItsStart) {
  CardFixture f;
  f.recordingState = 0x80;
  f.samples = CardSamples(2, 100);
  f.writePosition = 40;
  ASSERT_EQ(Open(f), 0) << LastBox();
  SampleBlockBuffer buffer;
  SampleStepper stepper(state, buffer);
  stepper.state().stepperMode = kStepperLongOperation;
  stepper.state().readerChannel = 1;
  stepper.state().readerSample = 2 * 98;
  std::vector<std::int16_t> got;
  for (int i = 0; i < 8; ++i) got.push_back(static_cast<std::int16_t>(stepper.NextSample() & ~3));
  const std::vector<std::int16_t> expected = {CardSample(2, 98, 0), CardSample(2, 98, 1), CardSample(2, 99, 0),
                                              CardSample(2, 99, 1), CardSample(2, 0, 0),  CardSample(2, 0, 1),
                                              CardSample(2, 1, 0),  CardSample(2, 1, 1)};
  EXPECT_EQ(got, expected);

  // Filling the display does not wrap: after the last scan come the words outside the data.
  SampleStepper display(state, buffer);
  display.state().readerChannel = 1;
  display.state().readerSample = 2 * 99;
  display.NextSample();
  display.NextSample();
  EXPECT_EQ(display.NextSample() & ~3, 0);
}

}  // namespace
}  // namespace kx::pb::card::test
