// DataFileHeader: the fixed 110-byte start of a data file (.KVR), also the layout of the published
// header and of the parameter file's default header image. Followed in a file by R channel records
// (common/channel_record.h) and the end mark 0x8001, then the samples and the trailer
// (common/file_trailer.h).
//
// File layout (all integers little-endian, no padding):
//   DataFileHeader 110 | ChannelRecord x R (36 each) | u16 0x8001 | samples (dataBytes) |
//   event-mark entries (eventMarkBytes) | annotation block (annotationBytes) | comment pool
//   headerSize = 112 + 36 x R; R = 29 for channels 1-16, else max(enabled + 1, 144).
//
//   offset size type    field               meaning
//   0      2    u16     channelCount        channels per scan (mask 0x1F when R < 30, else 0xFF);
//                                           bit 5 also set when the channel table has < 32 channels
//   2      2    u16     rateDivisor         sample-rate divisor (0 stored as 1)
//   4      1    u8      channelTableOffset  110
//   5      1    u8      channelRecordSize   36
//   6      2    u16     headerSize          112 + 36 x R
//   8      4    u32     dataBytes           sample bytes; 1 while the recording is unfinished
//   12     4    u32     eventMarkBytes      4 x event-mark entries; 0 until closed
//   16     2    u16     annotationBytes     size of the annotation block; 0 until closed
//   18     2    u16     savedPlotHeight     plot height in pixels minus 1
//   20     2    u16     savedPlotWidth      plot width in pixels
//   22     2    i16     cursorColumn        playback cursor column (relative to the window centre)
//   24     1    u8      screenFormat        waveforms per strip, 1 or 2
//   25     1    u8      slotsAndGrid        bits 0-1 slot multiplier (1 or 2); bits 2-7 grid pixels
//                                           (0 = 20)
//   26     1    u8      stripCount          strips, 1 to 16
//   27     1    u8      fileKind            channel-naming style; 3 = annotations in the Windows set
//   28     8    f64     sampleInterval      seconds per scan
//   36     4    u32     startTime           creation time, seconds since 1970 UTC
//   40     4    u32     stopTime            last close; equal to startTime until then
//   44     4    i32     compressionSetting  scans per column (> 0) or minus columns per scan
//   48     4    u32     cursorScan          playback data cursor scan
//   52     4    u32     timeMarkerScan      playback time marker scan
//   56     2    u16     pretriggerPoints    scans before the trigger; in Triggered Storage bytes
//   58     2    u16     posttriggerPoints   56-59 are one u32: points stored after each trigger
//   60     2    i16     xyLeftLimit         left limit column of the playback XY display
//   62     2    i16     xyRightLimit        right limit column
//   64     1    u8      displayOptions      kDisplay* bits
//   65     1    u8      displayOptions2     bit 0 grids, bit 1 user annotation, bits 2-3 limit
//                                           display, bits 4-7 compressed-data method
//   66     1    u8      selectedWaveform    selected waveform / strip, 255 none
//   67     1    u8      paletteOptions      bits 0-3 palette, 4-5 time field, 6 scroll left,
//                                           7 units per division
//   68     32   u8[32]  waveformChannels    record index shown by display waveform k
//   100    2    u16     fileFlags           kFile* bits; bits 4-7 trigger channel high nibble
//   102    2    u16     transformOptions    playback transform (0-12), XY flag (13), mode (14-15)
//   104    2    u16     triggerOptions      kTrigger* bits; bits 8-11 trigger channel low nibble
//   106    2    u16     triggerLevelWord    bits 2-15 level (count x 4), bit 1 Triggered Storage
//   108    2    u16     storageOptions      lower pane and XY line (0-7); remote modes (12-15)
//
// Worked example: two channels on inputs 1-2 (so R = 29, headerSize 1156), rate divisor 10,
// 1 ms per scan, unfinished (dataBytes 1), created and stopped at 1600000000, plot 400 x 600,
// 4 strips of 1 waveform, data cursor, live display and time marker on, grids and annotation on,
// waveform k showing record k:
//     0  22 00 0A 00 6E 24 84 04 01 00 00 00 00 00 00 00
//    16  00 00 8F 01 58 02 00 00 01 01 04 00 FC A9 F1 D2
//    32  4D 62 50 3F 00 10 5E 5F 00 10 5E 5F 01 00 00 00
//    48  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
//    64  0D 03 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B
//    80  0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B
//    96  1C 1D 1E 1F 00 00 00 00 00 00 00 00 00 00
// channelCount 0x22 = 2 channels with bit 5 set; the 29 records and 80 01 follow at 110.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kx {

struct __attribute__((packed)) DataFileHeader {
  std::uint16_t channelCount;
  std::uint16_t rateDivisor;
  std::uint8_t channelTableOffset;
  std::uint8_t channelRecordSize;
  std::uint16_t headerSize;
  std::uint32_t dataBytes;
  std::uint32_t eventMarkBytes;
  std::uint16_t annotationBytes;
  std::uint16_t savedPlotHeight;
  std::uint16_t savedPlotWidth;
  std::int16_t cursorColumn;
  std::uint8_t screenFormat;
  std::uint8_t slotsAndGrid;
  std::uint8_t stripCount;
  std::uint8_t fileKind;
  double sampleInterval;
  std::uint32_t startTime;
  std::uint32_t stopTime;
  std::int32_t compressionSetting;
  std::uint32_t cursorScan;
  std::uint32_t timeMarkerScan;
  std::uint16_t pretriggerPoints;
  std::uint16_t posttriggerPoints;
  std::int16_t xyLeftLimit;
  std::int16_t xyRightLimit;
  std::uint8_t displayOptions;
  std::uint8_t displayOptions2;
  std::uint8_t selectedWaveform;
  std::uint8_t paletteOptions;
  std::uint8_t waveformChannels[32];
  std::uint16_t fileFlags;
  std::uint16_t transformOptions;
  std::uint16_t triggerOptions;
  std::uint16_t triggerLevelWord;
  std::uint16_t storageOptions;
};

inline constexpr std::size_t DATA_FILE_HEADER_BYTES = 110;
static_assert(sizeof(DataFileHeader) == DATA_FILE_HEADER_BYTES);
static_assert(offsetof(DataFileHeader, channelCount) == 0);
static_assert(offsetof(DataFileHeader, rateDivisor) == 2);
static_assert(offsetof(DataFileHeader, channelTableOffset) == 4);
static_assert(offsetof(DataFileHeader, channelRecordSize) == 5);
static_assert(offsetof(DataFileHeader, headerSize) == 6);
static_assert(offsetof(DataFileHeader, dataBytes) == 8);
static_assert(offsetof(DataFileHeader, eventMarkBytes) == 12);
static_assert(offsetof(DataFileHeader, annotationBytes) == 16);
static_assert(offsetof(DataFileHeader, savedPlotHeight) == 18);
static_assert(offsetof(DataFileHeader, savedPlotWidth) == 20);
static_assert(offsetof(DataFileHeader, cursorColumn) == 22);
static_assert(offsetof(DataFileHeader, screenFormat) == 24);
static_assert(offsetof(DataFileHeader, slotsAndGrid) == 25);
static_assert(offsetof(DataFileHeader, stripCount) == 26);
static_assert(offsetof(DataFileHeader, fileKind) == 27);
static_assert(offsetof(DataFileHeader, sampleInterval) == 28);
static_assert(offsetof(DataFileHeader, startTime) == 36);
static_assert(offsetof(DataFileHeader, stopTime) == 40);
static_assert(offsetof(DataFileHeader, compressionSetting) == 44);
static_assert(offsetof(DataFileHeader, cursorScan) == 48);
static_assert(offsetof(DataFileHeader, timeMarkerScan) == 52);
static_assert(offsetof(DataFileHeader, pretriggerPoints) == 56);
static_assert(offsetof(DataFileHeader, posttriggerPoints) == 58);
static_assert(offsetof(DataFileHeader, xyLeftLimit) == 60);
static_assert(offsetof(DataFileHeader, xyRightLimit) == 62);
static_assert(offsetof(DataFileHeader, displayOptions) == 64);
static_assert(offsetof(DataFileHeader, displayOptions2) == 65);
static_assert(offsetof(DataFileHeader, selectedWaveform) == 66);
static_assert(offsetof(DataFileHeader, paletteOptions) == 67);
static_assert(offsetof(DataFileHeader, waveformChannels) == 68);
static_assert(offsetof(DataFileHeader, fileFlags) == 100);
static_assert(offsetof(DataFileHeader, transformOptions) == 102);
static_assert(offsetof(DataFileHeader, triggerOptions) == 104);
static_assert(offsetof(DataFileHeader, triggerLevelWord) == 106);
static_assert(offsetof(DataFileHeader, storageOptions) == 108);

// --- Header geometry -------------------------------------------------------------------------
inline constexpr std::uint8_t kChannelTableOffset = 110;
inline constexpr std::uint8_t kChannelRecordSize = 36;
inline constexpr std::uint16_t HEADER_END_MARK = 0x8001;
inline constexpr std::uint32_t kUnfinishedDataBytes = 1;  // dataBytes of an open recording
inline constexpr unsigned kSmallHeaderRecords = 29;       // recordings of inputs 1-16
inline constexpr unsigned kLargeHeaderMinRecords = 144;
inline constexpr unsigned kHeaderImageMaxRecords = 255;   // room of the writer's header image
inline constexpr unsigned kReaderMaxRecords = 254;        // most records a reader accepts
inline constexpr std::uint8_t kChannelTableSmallBit = 0x20;  // channelCount bit 5

// headerSize for R channel records: the fixed part, the records and the end mark.
constexpr std::uint32_t headerSizeFor(unsigned records) {
  return DATA_FILE_HEADER_BYTES + 36u * records + 2u;
}
inline constexpr std::uint32_t kHeaderImageMaxBytes = headerSizeFor(kHeaderImageMaxRecords);
static_assert(headerSizeFor(kSmallHeaderRecords) == 1156);
static_assert(kHeaderImageMaxBytes == 9292);

// Bytes of a published header of n records (no end mark): 110 + 36 x n.
constexpr std::uint32_t publishedHeaderBytes(unsigned records) {
  return DATA_FILE_HEADER_BYTES + 36u * records;
}

// R from headerSize; nothing when headerSize cannot hold the fixed part and the end mark.
constexpr std::optional<unsigned> recordCountFromHeaderSize(std::uint32_t headerSize) {
  if (headerSize < headerSizeFor(0)) return std::nullopt;
  return (headerSize - headerSizeFor(0)) / 36u;
}

// R for a recording: 29 when no enabled channel has an input number above 16, else the larger of
// (enabled channels + 1) and 144.
constexpr unsigned channelRecordCountFor(unsigned enabledChannels, bool anyInputAbove16) {
  if (!anyInputAbove16) return kSmallHeaderRecords;
  return enabledChannels + 1 > kLargeHeaderMinRecords ? enabledChannels + 1
                                                      : kLargeHeaderMinRecords;
}

// channelCount is read with 0x1F when the header holds fewer than 30 records, else 0xFF.
constexpr std::uint16_t channelCountMask(unsigned records) { return records < 30 ? 0x1F : 0xFF; }
constexpr unsigned recordedChannels(std::uint16_t channelCount, unsigned records) {
  return channelCount & channelCountMask(records);
}

// --- Screen format (bytes 24-27) ---------------------------------------------------------------
inline constexpr unsigned kDefaultGridPixels = 20;
inline constexpr std::uint8_t kFileKindWindowsTexts = 3;  // annotations in the Windows code page

constexpr unsigned slotMultiplier(const DataFileHeader& h) { return h.slotsAndGrid & 0x03; }
// Grid spacing in pixels: bits 2-7 of byte 25, 0 standing for the default 20.
constexpr unsigned gridPixels(const DataFileHeader& h) {
  const unsigned stored = h.slotsAndGrid >> 2;
  return stored != 0 ? stored : kDefaultGridPixels;
}

// --- displayOptions (byte 64) ------------------------------------------------------------------
inline constexpr std::uint8_t kDisplayDataCursor = 0x01;
inline constexpr std::uint8_t kDisplayDataDisplay = 0x02;
inline constexpr std::uint8_t kDisplayLive = 0x04;
inline constexpr std::uint8_t kDisplayTimeMarker = 0x08;
inline constexpr std::uint8_t kDisplayEofField = 0x10;
inline constexpr std::uint8_t kDisplayNoDataCursor = 0x20;  // set when bit 0 is clear
inline constexpr std::uint8_t kDisplayScrollLockArrows = 0x40;
inline constexpr std::uint8_t kDisplayEventMarks = 0x80;

// --- displayOptions2 (byte 65) -----------------------------------------------------------------
inline constexpr std::uint8_t kDisplayGrids = 0x01;
inline constexpr std::uint8_t kDisplayUserAnnotation = 0x02;
inline constexpr std::uint8_t kDisplayLimitMask = 0x0C;
inline constexpr std::uint8_t kDisplayCompressionMethodMask = 0xF0;

// --- fileFlags (word 100) ----------------------------------------------------------------------
inline constexpr std::uint16_t kFile16BitData = 0x0002;
inline constexpr std::uint16_t kFileTriggerChannelHighMask = 0x00F0;
inline constexpr std::uint16_t kFileFreeRun = 0x0100;
inline constexpr std::uint16_t kFileChannelsFromZero = 0x0200;
inline constexpr std::uint16_t kFilePacked = 0x4000;
inline constexpr std::uint16_t kFileMagEngrUnits = 0x8000;

// --- triggerOptions (word 104) -----------------------------------------------------------------
inline constexpr std::uint16_t kTriggerChannelLowMask = 0x0F00;
inline constexpr std::uint16_t kTriggerEraseBar = 0x1000;
inline constexpr std::uint16_t kTriggerPauseGraphics = 0x2000;
inline constexpr std::uint16_t kTriggerNotScroll = 0x4000;
inline constexpr std::uint16_t kTriggerFallingSlope = 0x8000;

// --- triggerLevelWord (word 106) ---------------------------------------------------------------
inline constexpr std::uint16_t kTriggerLevelMask = 0xFFFC;
inline constexpr std::uint16_t kTriggeredStorage = 0x0002;

// --- storageOptions (word 108) -----------------------------------------------------------------
inline constexpr std::uint16_t kStorageRemoteEventOn = 0x1000;
inline constexpr std::uint16_t kStorageRemoteStorageOn = 0x2000;
inline constexpr std::uint16_t kStorageRemoteEventMode2 = 0x4000;
inline constexpr std::uint16_t kStorageRemoteStorageMode2 = 0x8000;
inline constexpr unsigned kStorageRemoteShift = 12;  // same four bits as storageFlags bits 4-7

// The trigger channel: high nibble in fileFlags bits 4-7, low nibble in triggerOptions bits 8-11.
constexpr unsigned triggerChannel(const DataFileHeader& h) {
  return (h.fileFlags & kFileTriggerChannelHighMask) |
         ((h.triggerOptions & kTriggerChannelLowMask) >> 8);
}
constexpr void setTriggerChannel(DataFileHeader& h, unsigned channel) {
  h.fileFlags = static_cast<std::uint16_t>((h.fileFlags & ~kFileTriggerChannelHighMask) |
                                           (channel & 0xF0));
  h.triggerOptions = static_cast<std::uint16_t>((h.triggerOptions & ~kTriggerChannelLowMask) |
                                                ((channel & 0x0F) << 8));
}

// In Triggered Storage bytes 56-59 are one u32: the points stored after each trigger.
constexpr std::uint32_t triggeredStoragePoints(const DataFileHeader& h) {
  return h.pretriggerPoints | (static_cast<std::uint32_t>(h.posttriggerPoints) << 16);
}
constexpr void setTriggeredStoragePoints(DataFileHeader& h, std::uint32_t points) {
  h.pretriggerPoints = static_cast<std::uint16_t>(points);
  h.posttriggerPoints = static_cast<std::uint16_t>(points >> 16);
}

// Header byte 66 when no waveform (strip) is selected.
inline constexpr std::uint8_t kNoSelectedWaveform = 255;

// --- Samples -----------------------------------------------------------------------------------
// Each sample is an i16 whose low two bits are flags; both set mark the scan of an event mark.
inline constexpr std::uint16_t kSampleFlagBits = 0x0003;
inline constexpr std::int16_t kNoDataSample = -32768;
constexpr std::int16_t sampleValue(std::int16_t word) {
  return static_cast<std::int16_t>(word & ~static_cast<std::int16_t>(kSampleFlagBits));
}
constexpr bool isEventMarkSample(std::int16_t word) {
  return (word & kSampleFlagBits) == kSampleFlagBits;
}

}  // namespace kx
