// Sizes the program writes into the control block, and the device groups they depend on.
#include "acquisition/buffers/ring_layout.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

// Pins the arithmetic that sizes the ring and the groups a device letter falls into, with tables
// of inputs and expected numbers and no server or shared buffer. ClassifyDeviceLetter comes first
// in the chain: its working letter decides on the channels command, its configured letter on
// streaming and link bits, and BlockSamplesFor takes the whole result through DeviceState. The
// ring length and segment count are what FillSegmentStarts then divides into start positions.
TEST(DeviceGroups, LettersOfAGroupWorkAsZ) {
  struct Case {
    std::uint8_t letter;
    std::uint8_t working, configured;
    bool standardStream, t0, series91x, usbText;
    bool streamsOnItsOwn, channelsCommand;
    std::uint32_t linkBits;
  };
  const Case cases[] = {
      {'-', 'Z', '-', true, false, false, false, false, true, 20},
      {'6', 'Z', '6', true, false, false, false, false, true, 20},
      {'2', 'Z', '2', false, false, false, false, false, true, 20},
      {'3', 'Z', '3', false, false, false, false, false, true, 20},
      {'_', 'Z', '_', false, false, false, false, false, true, 20},
      {'0', 'Z', '0', true, true, false, false, false, true, 20},
      {':', 'Z', ':', true, true, false, false, false, true, 20},
      {'1', 'Z', '1', true, true, false, true, false, true, 20},
      {'7', 'Z', '7', true, true, false, true, false, true, 20},
      {'G', 'Z', 'G', true, false, true, false, false, true, 20},
      {'H', 'Z', 'G', true, false, true, false, false, true, 20},
      {'I', 'Z', 'I', true, false, true, false, false, true, 20},
      {'F', 'F', 'F', false, false, false, false, true, true, 20},
      {'d', 'd', 'd', false, false, false, false, true, true, 20},
      {'Z', 'Z', 'Z', false, false, false, false, false, true, 20},
      {'P', 'P', 'P', false, false, false, false, false, false, 24},
      {0x14, 0x14, 0x14, false, false, false, false, false, false, 32},
      {0x1E, 0x1E, 0x1E, false, false, false, false, false, false, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const DeviceLetters d = ClassifyDeviceLetter(c.letter);
    EXPECT_EQ(d.workingLetter, c.working);
    EXPECT_EQ(d.configuredLetter, c.configured);
    EXPECT_EQ(d.groups.standardStream, c.standardStream);
    EXPECT_EQ(d.groups.t0Protocol, c.t0);
    EXPECT_EQ(d.groups.series91x, c.series91x);
    EXPECT_EQ(d.groups.usbTextList, c.usbText);
    EXPECT_EQ(StreamsOnItsOwn(d.configuredLetter), c.streamsOnItsOwn);
    EXPECT_EQ(TakesChannelsCommand(d.workingLetter), c.channelsCommand);
    EXPECT_EQ(LinkBitsPerSample(d.configuredLetter), c.linkBits);
  }
  EXPECT_TRUE(ClassifyDeviceLetter('7').groups.usb7);
  EXPECT_TRUE(ClassifyDeviceLetter('2').featureFlagA);
  EXPECT_TRUE(ClassifyDeviceLetter('H').groups.letterH);
}

TEST(RingLayout, RingSamplesSegmentsAndTheirStarts) {
  // 31494 / 7 leaves a remainder, so the ring is cut to 4499 * 7 = 31493. 'd' keeps the full
  // length, and so does a channel count of 0, which cannot be divided by.
  EXPECT_EQ(RingSamplesFor('Z', 7), 31493) << "4499 whole scans";
  EXPECT_EQ(RingSamplesFor('F', 7), 31493);
  EXPECT_EQ(RingSamplesFor('d', 7), 31494);
  EXPECT_EQ(RingSamplesFor('Z', 0), 31494);
  EXPECT_EQ(RingSegmentsFor(31494), 123);
  EXPECT_EQ(RingSegmentsFor(511), 2);
  EXPECT_EQ(RingSegmentsFor(100), 2);

  // Zeroed first, so that the untouched entry 124 can be told from a written one.
  AcquisitionControlBlock cb{};
  FillSegmentStarts(cb, 31493, 7, 123);
  EXPECT_EQ(cb.segmentStarts[0], 0);
  // Dividing before multiplying by the channels keeps each start on a whole scan: 4499 / 123 is
  // 36, so the second segment starts at 252.
  EXPECT_EQ(cb.segmentStarts[1], (4499 * 1 / 123) * 7);
  EXPECT_EQ(cb.segmentStarts[122], (4499 * 122 / 123) * 7);
  EXPECT_EQ(cb.segmentStarts[123], 31493) << "the last entry is the end of the ring";
  EXPECT_EQ(cb.segmentStarts[124], 0) << "nothing beyond";
}

TEST(RingLayout, BlockSamplesByDeviceAndScreenWidth) {
  struct Case {
    std::uint8_t letter;
    std::uint32_t width;
    std::uint32_t analogInputs;
    std::uint32_t expected;
  };
  // '3' takes 6 samples per pixel of width and '-' takes 12, up to 16383: 6 * 3000 = 18000 is cut.
  // 'G' takes 3 per pixel and analog input, 3 * 1280 * 16 = 61440, and is not held to that bound.
  // 0x01 gets 16383 even at width 10.
  const Case cases[] = {
      {'3', 1280, 16, 7680},   {'-', 1280, 16, 15360}, {'3', 3000, 16, 16383},
      {'-', 3000, 16, 16383},  {'F', 1000, 16, 12000}, {0x14, 1000, 16, 6000},
      {'P', 1000, 16, 3000},   {'G', 1280, 16, 61440}, {'G', 1280, 8, 30720},
      {0x01, 10, 16, 16383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " " << c.width);
    DeviceState device;
    device.letters = ClassifyDeviceLetter(c.letter);
    device.analogInputs = c.analogInputs;
    EXPECT_EQ(BlockSamplesFor(device, c.width), c.expected);
  }
}

TEST(RingLayout, CompressionIsRoundedToTheSkipFactor) {
  struct Case {
    std::uint32_t compression, skip, rounded;
    std::uint16_t code;
  };
  // The result is the nearest multiple of skip, at least skip itself: 10 / 4 is 2.5 and goes up to
  // 12, 9 goes down to 8, and 0 with skip 3 becomes 3. The code is the multiple less one, so 65536
  // still fits 16 bits as 65535. Huge values are bounded first: 4000000000 with skip 7 ends at
  // 9362 * 7 = 65534.
  const Case cases[] = {
      {1, 1, 1, 0},         {10, 1, 10, 9},       {10, 4, 12, 2},      {9, 4, 8, 1},
      {1, 4, 4, 0},         {0, 3, 3, 0},         {65536, 1, 65536, 65535},
      {65536, 3, 65535, 21844}, {4000000000u, 7, 65534, 9361},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.compression << "/" << c.skip);
    EXPECT_EQ(RoundCompressionToSkip(c.compression, c.skip), c.rounded);
    EXPECT_EQ(CompressionCodeFor(c.compression, c.skip), c.code);
  }
}

}  // namespace
}  // namespace kx::acq
