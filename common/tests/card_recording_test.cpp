// Memory-card recording header: documented offsets, the worked example byte for byte, the header
// test and the derived values (channel count, write position, marker channel, scan count).
#include "common/card_recording.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/byte_order.h"
#include "common/tests/support/layout_check.h"

namespace kx {
namespace {

using H = CardRecordingHeader;

// From channels onwards the rows meet end to end: 110 + 1044 = 1154, 1154 + 286 = 1440, 1440 + 80
// = 1520, 1520 + 14 = 1534, and the two-byte end mark closes the header at 1536. Resizing one of
// these blocks moves all that follow it.
TEST(CardRecordingLayout, EveryDocumentedFieldSitsAtItsOffset) {
  test::expectFieldLayout<H>({
      KX_FIELD(H, fixed.channelCount, 0, 2),     KX_FIELD(H, fixed.headerSize, 6, 2),
      KX_FIELD(H, fixed.dataBytes, 8, 4),        KX_FIELD(H, fixed.sampleInterval, 28, 8),
      KX_FIELD(H, fixed.startTime, 36, 4),       KX_FIELD(H, fixed.stopTime, 40, 4),
      KX_FIELD(H, fixed.timeMarkerScan, 52, 4),  KX_FIELD(H, fixed.pretriggerPoints, 56, 2),
      KX_FIELD(H, fixed.posttriggerPoints, 58, 2), KX_FIELD(H, fixed.displayOptions2, 65, 1),
      KX_FIELD(H, fixed.fileFlags, 100, 2),      KX_FIELD(H, fixed.storageOptions, 108, 2),
      KX_FIELD(H, channels, 110, 1044),          KX_FIELD(H, unread1154, 1154, 286),
      KX_FIELD(H, countRangeBlock, 1440, 80),    KX_FIELD(H, unread1520, 1520, 14),
      KX_FIELD(H, endMark, 1534, 2),
  });
}

// The worked example of the header's documentation: (offset, bytes) rows, all else zero.
std::vector<std::uint8_t> workedExample() {
  std::vector<std::uint8_t> image(CARD_HEADER_BYTES, 0);
  // The rows do not overlap, so their order is free. Channel records take 36 bytes each from 110
  // on, which puts calSlope of records 0 and 1 at 118 and 154 (record start + 8) and their
  // physicalChannel at 142 and 178 (record start + 32).
  const struct { std::size_t at; std::vector<std::uint8_t> bytes; } rows[] = {
      {0, {0x02, 0x00, 0x01, 0x00, 0x6E, 0x24, 0x00, 0x06, 0xA0, 0x0F, 0x00, 0x00}},
      {24, {0x01, 0x01, 0x02}},
      {44, {0x01, 0x00, 0x00, 0x00}},
      {118, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x3F}},
      {154, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x3F}},
      {28, {0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x84, 0x3F, 0x00, 0x10, 0x5E, 0x5F, 0x0A, 0x10,
            0x5E, 0x5F}},
      {56, {0xE8, 0x03, 0x00, 0x00}},
      {142, {0x01}},
      {178, {0x02}},
      {1512, {0x00, 0x80}},
      {1534, {0x01, 0x80}},
  };
  // The index is not bounds-checked, so a new row has to end inside CARD_HEADER_BYTES.
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.bytes.size(); ++i) image[row.at + i] = row.bytes[i];
  return image;
}

TEST(CardRecordingBytes, WorkedExampleReadsAndWritesBackByteForByte) {
  const std::vector<std::uint8_t> image = workedExample();
  const auto h = readCardRecordingHeader(image);
  // Fatal on failure, because the lines below dereference the optional.
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(cardChannelCount(*h), 2u);
  EXPECT_EQ(h->fixed.dataBytes, 4000u);
  EXPECT_DOUBLE_EQ(h->fixed.sampleInterval, 0.01);
  EXPECT_EQ(h->fixed.startTime, 1600000000u);
  EXPECT_EQ(h->fixed.stopTime, 1600000010u);
  EXPECT_EQ(cardWritePosition(*h), 1000u);
  EXPECT_EQ(cardRecordingState(*h), kCardComplete);
  // 4000 data bytes / (2 channels * 2 bytes per sample) = 1000 scans, the same number as the write
  // position in this linear recording.
  EXPECT_EQ(cardScanCount(*h), 1000u);
  EXPECT_EQ(h->channels[1].physicalChannel, 2);
  // Entries are 16 bits wide, so entry 36 lies at 1440 + 2 * 36 = 1512, where the example holds 00
  // 80.
  EXPECT_EQ(h->countRangeBlock[36], 0x8000);
  EXPECT_FALSE(hasEventMarkerChannel(*h));

  // The example contains no 0xEE, so a byte that recordToBytes left unwritten would show up in the
  // comparison.
  std::vector<std::uint8_t> back(CARD_HEADER_BYTES, 0xEE);
  ASSERT_TRUE(recordToBytes(*h, std::span<std::uint8_t>(back)));
  EXPECT_EQ(back, image);
  EXPECT_EQ(loadLe<std::uint32_t>(image, kCardWritePositionOffset), 1000u);
  // Record 1 starts at 110 + 36 = 146 and its channel number is 32 bytes further, at 178.
  EXPECT_EQ(image[cardChannelNumberOffset(1)], 2);
  EXPECT_DOUBLE_EQ(h->channels[1].calSlope, kDefaultCalSlope);
  EXPECT_EQ(h->fixed.stripCount, 2);
  EXPECT_EQ(h->fixed.compressionSetting, 1);

  // The circular variant: state 0xC0, oldest scan 300.
  std::vector<std::uint8_t> circular = image;
  // Only the state byte and the position change. 0x2C and 0x01 are the low and high byte of 0x012C
  // = 300, and bytes 58 and 59 stay zero, so the 32-bit position is 300 as well.
  circular[65] = 0xC0;
  circular[56] = 0x2C;
  circular[57] = 0x01;
  const auto c = readCardRecordingHeader(circular);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(cardRecordingState(*c), kCardCircularComplete);
  EXPECT_EQ(cardWritePosition(*c), 300u);
}

TEST(CardRecordingBytes, HeaderTestRefusesEachBrokenField) {
  struct Case { const char* what; std::size_t at; std::uint8_t value; };
  // Each case overwrites one byte. Byte 7 turns the header size 0x0600 (1536) into 0x0400 (1024).
  // Counts 30 and 31 still fit the five-bit channel mask but exceed the 29 records of the table
  // (1044 / 36), so masking alone does not catch them.
  for (const Case& c : {Case{"end mark", 1534, 0x00}, Case{"table offset", 4, 112},
                        Case{"record size", 5, 32}, Case{"header size", 7, 0x04},
                        Case{"no channels", 0, 0x00}, Case{"30 channels", 0, 30},
                        Case{"31 channels", 0, 0x1F}}) {
    SCOPED_TRACE(c.what);
    // A fresh image per case keeps the changed byte the only possible reason for the refusal.
    std::vector<std::uint8_t> image = workedExample();
    image[c.at] = c.value;
    EXPECT_FALSE(readCardRecordingHeader(image).has_value());
  }
  std::vector<std::uint8_t> cut = workedExample();
  // One byte short of a full header is already refused, although only the upper byte of the end
  // mark is lost.
  cut.pop_back();
  EXPECT_FALSE(readCardRecordingHeader(cut).has_value());
  // Bits above the channel mask are no part of the count.
  std::vector<std::uint8_t> image = workedExample();
  // 0x22 is 34 as a plain number, which the table could not hold. Its low five bits give 2, so the
  // header passes.
  image[0] = 0x22;
  ASSERT_TRUE(readCardRecordingHeader(image).has_value());
  EXPECT_EQ(cardChannelCount(*readCardRecordingHeader(image)), 2u);
}

TEST(CardRecordingFields, MarkerChannelCountsOnlyAsTheLastOfTheScan) {
  H h{};
  // With four channels the last record of the scan is index 3. The same marker number in index 2
  // is an ordinary position and does not count.
  h.fixed.channelCount = 4;
  h.channels[3].physicalChannel = kEventMarkerChannel;
  EXPECT_TRUE(hasEventMarkerChannel(h));
  h.channels[3].physicalChannel = 4;
  h.channels[2].physicalChannel = kEventMarkerChannel;
  EXPECT_FALSE(hasEventMarkerChannel(h));
}

TEST(CardRecordingFields, WritePositionAndStateShareWordsWithTheDataHeader) {
  H h{};
  h.fixed.displayOptions2 = 0x13;
  // The 32-bit position is stored over two 16-bit fields, low word first: 0x4321 goes to
  // pretriggerPoints and 0x0005 to posttriggerPoints.
  setCardWritePosition(h, 0x00054321);
  EXPECT_EQ(h.fixed.pretriggerPoints, 0x4321);
  EXPECT_EQ(h.fixed.posttriggerPoints, 0x0005);
  EXPECT_EQ(cardRecordingState(h), kCardComplete);
  for (std::uint8_t state : {kCardGrowing, kCardWrapping, kCardCircularComplete}) {
    // 0x13 stands for display bits that share the byte with the state. The state has to be masked
    // out of it, or the comparison would also see 0x13.
    h.fixed.displayOptions2 = static_cast<std::uint8_t>(0x13 | state);
    EXPECT_EQ(cardRecordingState(h), state);
  }
  // A count of zero would make the scan size zero. The scan count is then 0 instead of a division
  // by zero, even with data bytes present.
  h.fixed.channelCount = 0;
  h.fixed.dataBytes = 4000;
  EXPECT_EQ(cardScanCount(h), 0u);
}

}  // namespace
}  // namespace kx
