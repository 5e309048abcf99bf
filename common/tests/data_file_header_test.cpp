// Data-file header layout: documented offsets, a byte-level round trip of the worked example and
// the header geometry rules.
#include "common/data_file_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/byte_order.h"
#include "common/tests/support/layout_check.h"

namespace kx {
namespace {

using H = DataFileHeader;

// The rows run without a gap from 0 to 108 + 2 = 110, the offset at which the channel table
// begins. Any change in size here would push the channel records out of place.
TEST(DataFileHeaderLayout, EveryDocumentedFieldSitsAtItsOffset) {
  test::expectFieldLayout<H>({
      KX_FIELD(H, channelCount, 0, 2),        KX_FIELD(H, rateDivisor, 2, 2),
      KX_FIELD(H, channelTableOffset, 4, 1),  KX_FIELD(H, channelRecordSize, 5, 1),
      KX_FIELD(H, headerSize, 6, 2),          KX_FIELD(H, dataBytes, 8, 4),
      KX_FIELD(H, eventMarkBytes, 12, 4),     KX_FIELD(H, annotationBytes, 16, 2),
      KX_FIELD(H, savedPlotHeight, 18, 2),    KX_FIELD(H, savedPlotWidth, 20, 2),
      KX_FIELD(H, cursorColumn, 22, 2),       KX_FIELD(H, screenFormat, 24, 1),
      KX_FIELD(H, slotsAndGrid, 25, 1),       KX_FIELD(H, stripCount, 26, 1),
      KX_FIELD(H, fileKind, 27, 1),           KX_FIELD(H, sampleInterval, 28, 8),
      KX_FIELD(H, startTime, 36, 4),          KX_FIELD(H, stopTime, 40, 4),
      KX_FIELD(H, compressionSetting, 44, 4), KX_FIELD(H, cursorScan, 48, 4),
      KX_FIELD(H, timeMarkerScan, 52, 4),     KX_FIELD(H, pretriggerPoints, 56, 2),
      KX_FIELD(H, posttriggerPoints, 58, 2),  KX_FIELD(H, xyLeftLimit, 60, 2),
      KX_FIELD(H, xyRightLimit, 62, 2),       KX_FIELD(H, displayOptions, 64, 1),
      KX_FIELD(H, displayOptions2, 65, 1),    KX_FIELD(H, selectedWaveform, 66, 1),
      KX_FIELD(H, paletteOptions, 67, 1),     KX_FIELD(H, waveformChannels, 68, 32),
      KX_FIELD(H, fileFlags, 100, 2),         KX_FIELD(H, transformOptions, 102, 2),
      KX_FIELD(H, triggerOptions, 104, 2),    KX_FIELD(H, triggerLevelWord, 106, 2),
      KX_FIELD(H, storageOptions, 108, 2),
  });
}

// The worked example of the header's documentation.
const std::vector<std::uint8_t> kExample = {
    0x22, 0x00, 0x0A, 0x00, 0x6E, 0x24, 0x84, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x8F, 0x01, 0x58, 0x02, 0x00, 0x00, 0x01, 0x01, 0x04, 0x00, 0xFC, 0xA9, 0xF1, 0xD2,
    0x4D, 0x62, 0x50, 0x3F, 0x00, 0x10, 0x5E, 0x5F, 0x00, 0x10, 0x5E, 0x5F, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x0D, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B,
    0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(DataFileHeaderBytes, WorkedExampleReadsAndWritesBackByteForByte) {
  // Checked first and fatally: a wrong byte count in the table above would otherwise appear as a
  // misleading failure in some field.
  ASSERT_EQ(kExample.size(), DATA_FILE_HEADER_BYTES);
  const auto h = recordFromBytes<DataFileHeader>(kExample);
  ASSERT_TRUE(h.has_value());
  // The header size 0x0484 is 1156, and (1156 - 112) / 36 = 29 records. The count has to come
  // first, since it decides how many bits of channelCount are valid.
  const auto records = recordCountFromHeaderSize(h->headerSize);
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(*records, 29u);
  // The stored word is 0x22. With 29 records only its low five bits count, which leaves 2
  // channels.
  EXPECT_EQ(recordedChannels(h->channelCount, *records), 2u);
  EXPECT_EQ(h->rateDivisor, 10);
  EXPECT_EQ(h->channelTableOffset, kChannelTableOffset);
  EXPECT_EQ(h->channelRecordSize, kChannelRecordSize);
  // The data size field holds 1 here, a marker for an unfinished file and not a byte count. Code
  // that computes with dataBytes has to test for it first.
  EXPECT_EQ(h->dataBytes, kUnfinishedDataBytes);
  EXPECT_EQ(h->savedPlotHeight, 399);
  EXPECT_EQ(h->savedPlotWidth, 600);
  EXPECT_EQ(h->stripCount, 4);
  EXPECT_DOUBLE_EQ(h->sampleInterval, 0.001);
  EXPECT_EQ(h->startTime, 1600000000u);
  // Start and stop time are equal in this unfinished example.
  EXPECT_EQ(h->stopTime, h->startTime);
  EXPECT_EQ(h->compressionSetting, 1);
  EXPECT_EQ(h->displayOptions, kDisplayDataCursor | kDisplayLive | kDisplayTimeMarker);
  EXPECT_EQ(h->displayOptions2, kDisplayGrids | kDisplayUserAnnotation);
  // waveformChannels starts at 68, so entry 31 is byte 99, the last one before fileFlags.
  EXPECT_EQ(h->waveformChannels[31], 31);

  // 0xEE does not occur in the example, so any byte left unwritten would fail the comparison.
  std::vector<std::uint8_t> back(DATA_FILE_HEADER_BYTES, 0xEE);
  ASSERT_TRUE(recordToBytes(*h, std::span<std::uint8_t>(back)));
  EXPECT_EQ(back, kExample);
}

TEST(DataFileHeaderBytes, ShortInputIsNoHeader) {
  // One byte too few is enough to refuse the input. No partly filled header is returned.
  const std::vector<std::uint8_t> shortBytes(DATA_FILE_HEADER_BYTES - 1, 0);
  EXPECT_FALSE(recordFromBytes<DataFileHeader>(shortBytes).has_value());
}

TEST(DataFileHeaderGeometry, RecordCountsAndSizes) {
  struct Case { unsigned enabled; bool above16; unsigned records; std::uint32_t headerSize; };
  // Without channels above 16 the table has 29 records. Otherwise it has one more than the enabled
  // channels but at least 144, so 3 and 143 both give 144, while 144 gives 145. The header size is
  // 112 + 36 * records, for example 112 + 36 * 145 = 5332.
  for (const Case& c : {Case{2, false, 29, 1156}, Case{16, false, 29, 1156},
                        Case{3, true, 144, 5296}, Case{143, true, 144, 5296},
                        Case{144, true, 145, 5332}, Case{254, true, 255, 9292}}) {
    SCOPED_TRACE(c.enabled);
    const unsigned r = channelRecordCountFor(c.enabled, c.above16);
    EXPECT_EQ(r, c.records);
    EXPECT_EQ(headerSizeFor(r), c.headerSize);
    // The reverse calculation has to return the same count for each size, because a reader knows
    // the table length only from headerSize.
    EXPECT_EQ(recordCountFromHeaderSize(c.headerSize), r);
  }
  // 112 bytes are the size with no records at all. That is a valid result of 0, whereas anything
  // smaller yields no value.
  EXPECT_FALSE(recordCountFromHeaderSize(111).has_value());
  EXPECT_EQ(recordCountFromHeaderSize(112), 0u);
  // This size leaves out two bytes that headerSizeFor includes: 110 + 36 * 255 = 9290 against
  // 9292. The two must not be exchanged.
  EXPECT_EQ(publishedHeaderBytes(255), 9290u);
}

TEST(DataFileHeaderGeometry, ChannelCountMaskFollowsRecordCount) {
  // Bit 5 marks a small channel table in 29-record headers and is no part of the count there.
  EXPECT_EQ(recordedChannels(0x22, 29), 2u);
  // In the larger table bit 5 belongs to the number, so the same word 0x22 means 34 channels.
  EXPECT_EQ(recordedChannels(0x22, 144), 0x22u);
  // 30 records is the first size with the wide mask. It keeps eight bits, and bit 8 of 0x1FF is
  // dropped.
  EXPECT_EQ(recordedChannels(0x1FF, 30), 0xFFu);
}

TEST(DataFileHeaderFields, TriggerChannelIsSplitOverTwoWords) {
  DataFileHeader h{};
  // Both words start with other flags set, since the setter may replace only its own bits. Channel
  // 0xA7 is divided into 0xA0, kept in place in fileFlags, and 7, moved up to 0x0700 in
  // triggerOptions.
  h.fileFlags = kFileFreeRun | kFile16BitData;
  h.triggerOptions = kTriggerFallingSlope | 0x0003;
  setTriggerChannel(h, 0xA7);
  EXPECT_EQ(h.fileFlags, kFileFreeRun | kFile16BitData | 0x00A0);
  EXPECT_EQ(h.triggerOptions, kTriggerFallingSlope | 0x0703);
  EXPECT_EQ(triggerChannel(h), 0xA7u);
}

TEST(DataFileHeaderFields, TriggeredStoragePointsSpanBytes56To59) {
  DataFileHeader h{};
  // The low word 0x2345 goes to the pretrigger field and the high word 0x0001 to the posttrigger
  // field. As the two are neighbours, the file shows one little-endian 32-bit number at byte 56.
  setTriggeredStoragePoints(h, 0x00012345);
  EXPECT_EQ(h.pretriggerPoints, 0x2345);
  EXPECT_EQ(h.posttriggerPoints, 0x0001);
  EXPECT_EQ(triggeredStoragePoints(h), 0x00012345u);
  std::uint8_t image[DATA_FILE_HEADER_BYTES];
  ASSERT_TRUE(recordToBytes(h, std::span<std::uint8_t>(image)));
  EXPECT_EQ(loadLe<std::uint32_t>(image, 56), 0x00012345u);
}

TEST(DataFileHeaderFields, ScreenFormatByte25HoldsSlotsAndGrid) {
  DataFileHeader h{};
  h.slotsAndGrid = 0x01;  // the worked example: one slot, default grid
  EXPECT_EQ(slotMultiplier(h), 1u);
  EXPECT_EQ(gridPixels(h), 20u);
  // The low two bits are the slot multiplier and the bits above them the grid width: (25 << 2) | 2
  // = 102, 102 & 3 = 2 and 102 >> 2 = 25. A width of zero, as in 0x01, stands for the default of
  // 20 pixels.
  h.slotsAndGrid = (25 << 2) | 2;
  EXPECT_EQ(slotMultiplier(h), 2u);
  EXPECT_EQ(gridPixels(h), 25u);
}

TEST(DataFileSamples, FlagBitsAreNoPartOfTheValue) {
  EXPECT_EQ(sampleValue(0x1237), 0x1234);
  // Clearing the two low bits works on the two's complement pattern, so negative samples move
  // down: -1 becomes -4, not 0.
  EXPECT_EQ(sampleValue(-1), -4);
  EXPECT_TRUE(isEventMarkSample(0x0003));
  // An event mark needs both flag bits. Either bit alone does not make one.
  EXPECT_FALSE(isEventMarkSample(0x0001));
  EXPECT_FALSE(isEventMarkSample(0x0002));
}

}  // namespace
}  // namespace kx
