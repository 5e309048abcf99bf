// CardRecordingHeader: the 1536-byte header of a memory-card recording (.KVD), written by
// stand-alone instruments on their own card and copied to the PC by the device manager. The
// header is followed by the interleaved samples (2 bytes per channel per scan) and, once the
// recording is complete, by a trailer as in data files (common/file_trailer.h). Every field not
// listed here means what it means in a data-file header (common/data_file_header.h).
//
// Layout (all integers little-endian, no padding):
//   offset size type        field              meaning in a card header
//   0      2    u16         channelCount       channels per scan N in bits 0-4; 1..29
//   2      2    u16         rateDivisor        as in data files
//   4      1    u8          channelTableOffset 110
//   5      1    u8          channelRecordSize  36
//   6      2    u16         headerSize         1536 (0x600): this value marks a card header
//   8      4    u32         dataBytes          sample bytes of a complete recording; 0 while the
//                                              length is not final
//   12     4    u32         eventMarkBytes     as in data files; only with dataBytes nonzero
//   16     2    u16         annotationBytes    as in data files; only with dataBytes nonzero
//   28     8    f64         sampleInterval     seconds per scan, above 0
//   36     4    u32         startTime          seconds since 1970 UTC; 0 = unknown
//   40     4    u32         stopTime           seconds since 1970 UTC; 0 = unknown;
//                                              0xFFFF0000.. hold a negative count -k
//   52     4    u32         timeMarkerScan     as in data files
//   56     4    u32         writePosition      scan index the instrument writes next (the data
//                                              header's words 56 and 58 as low and high half)
//   65     1    u8          displayOptions2    bits 0-5 as in data files; bits 6-7 recordingState
//   100    2    u16         fileFlags          bit 14 (packed) and bit 1 (16-bit data) clear
//   108    2    u16         storageOptions     bit 12: event marks are held in the samples
//   110    1044 rec[29]     channels           29 channel records; the first N describe the
//                                              scan; byte 32 = 0x49 in the LAST of the N marks
//                                              the event-marker channel
//   1154   286  -           (not read)
//   1440   80   u16[40]     countRangeBlock    full-scale sample counts: own words of channels
//                                              (first 32) and gain-class words 36..39
//   1520   14   -           (not read)
//   1534   2    u16         endMark            0x8001
//
// recordingState: 0x00 complete, 0x40 growing (scans before writePosition are present), 0x80
// wrapping (the whole buffer; the scans from writePosition on are the older ones), 0xC0 circular
// and complete (logical scan k is stored at physical scan (k + writePosition) mod S).
//
// Worked example: two channels on inputs 1 and 2 at the default calibration (slope 20/32768), one
// waveform per strip in two strips, 10 ms per scan, a complete recording of 1000 scans (dataBytes
// 4000) from 1600000000 to 1600000010, written up to scan 1000:
//      0  02 00 01 00 6E 24 00 06 A0 0F 00 00 00 00 00 00
//     24  01 01 02                (one waveform per strip, slot multiplier 1, two strips)
//     28  7B 14 AE 47 E1 7A 84 3F 00 10 5E 5F 0A 10 5E 5F
//     44  01 00 00 00             (one scan per display column)
//     56  E8 03 00 00
//    118  00 00 00 00 00 00 44 3F (calSlope of channel record 0; record 1 at 154)
//    142  01                      (byte 32 of channel record 0)
//    178  02                      (byte 32 of channel record 1)
//   1512  00 80                   (countRangeBlock word 36: full scale 32768 at gain class 0)
//   1534  01 80
// every other byte 0; the samples follow from byte 1536, scan k's channel c at 1536 + 4k + 2c.
// The same ring stopped as a complete circular recording after the instrument had written over
// its first 300 scans has byte 65 = C0 and bytes 56-59 = 2C 01 00 00: its oldest scan (logical 0)
// is physical scan 300 at byte 1536 + 300 x 4 = 2736, logical scan 700 is physical scan 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/channel_record.h"
#include "common/data_file_header.h"

namespace kx {

inline constexpr unsigned kCardChannelRecords = 29;
inline constexpr std::size_t kCardCountRangeWords = 40;

struct __attribute__((packed)) CardRecordingHeader {
  DataFileHeader fixed;
  ChannelRecord channels[kCardChannelRecords];
  std::uint8_t unread1154[286];
  std::uint16_t countRangeBlock[kCardCountRangeWords];
  std::uint8_t unread1520[14];
  std::uint16_t endMark;
};

inline constexpr std::size_t CARD_HEADER_BYTES = 1536;
static_assert(sizeof(CardRecordingHeader) == CARD_HEADER_BYTES);
static_assert(offsetof(CardRecordingHeader, fixed) == 0);
static_assert(offsetof(CardRecordingHeader, fixed.channelCount) == 0);
static_assert(offsetof(CardRecordingHeader, fixed.headerSize) == 6);
static_assert(offsetof(CardRecordingHeader, fixed.dataBytes) == 8);
static_assert(offsetof(CardRecordingHeader, fixed.sampleInterval) == 28);
static_assert(offsetof(CardRecordingHeader, fixed.startTime) == 36);
static_assert(offsetof(CardRecordingHeader, fixed.stopTime) == 40);
static_assert(offsetof(CardRecordingHeader, fixed.timeMarkerScan) == 52);
static_assert(offsetof(CardRecordingHeader, fixed.pretriggerPoints) == 56);  // writePosition
static_assert(offsetof(CardRecordingHeader, fixed.displayOptions2) == 65);   // recordingState
static_assert(offsetof(CardRecordingHeader, fixed.fileFlags) == 100);
static_assert(offsetof(CardRecordingHeader, fixed.storageOptions) == 108);
static_assert(offsetof(CardRecordingHeader, channels) == 110);
static_assert(offsetof(CardRecordingHeader, unread1154) == 1154);
static_assert(offsetof(CardRecordingHeader, countRangeBlock) == 1440);
static_assert(offsetof(CardRecordingHeader, unread1520) == 1520);
static_assert(offsetof(CardRecordingHeader, endMark) == 1534);

inline constexpr std::uint16_t kCardHeaderSize = CARD_HEADER_BYTES;
inline constexpr std::uint16_t kCardChannelCountMask = 0x1F;
inline constexpr std::uint8_t kEventMarkerChannel = 0x49;  // byte 32 of the last record
inline constexpr std::uint16_t kStorageMarksInSamples = 0x1000;

// recordingState, displayOptions2 bits 6-7.
inline constexpr std::uint8_t kCardStateMask = 0xC0;
inline constexpr std::uint8_t kCardComplete = 0x00;
inline constexpr std::uint8_t kCardGrowing = 0x40;
inline constexpr std::uint8_t kCardWrapping = 0x80;
inline constexpr std::uint8_t kCardCircularComplete = 0xC0;
// A stop time from here on holds a negative count -k of recording lengths: the recording started
// k lengths before the start time the header holds.
inline constexpr std::uint32_t kCardNegativeStopFrom = 0xFFFF0000u;
// Whether a stored stop time gives the recording's stop (not 0, not a negative count of lengths).
inline bool StatesStopTime(std::uint32_t stop) { return stop != 0 && stop < kCardNegativeStopFrom; }
// The k of a stop time holding -k recording lengths; 0 for any other stop time.
inline double CardStopLengths(std::uint32_t stop) { return stop >= kCardNegativeStopFrom ? 4294967296.0 - stop : 0.0; }

// Header offsets that writers patch in a copied image.
inline constexpr std::size_t kCardDataBytesOffset = offsetof(CardRecordingHeader, fixed.dataBytes);
inline constexpr std::size_t kCardSampleIntervalOffset =
    offsetof(CardRecordingHeader, fixed.sampleInterval);
inline constexpr std::size_t kCardStartTimeOffset = offsetof(CardRecordingHeader, fixed.startTime);
inline constexpr std::size_t kCardStopTimeOffset = offsetof(CardRecordingHeader, fixed.stopTime);
inline constexpr std::size_t kCardTimeMarkerOffset =
    offsetof(CardRecordingHeader, fixed.timeMarkerScan);
inline constexpr std::size_t kCardWritePositionOffset =
    offsetof(CardRecordingHeader, fixed.pretriggerPoints);
inline constexpr std::size_t kCardRecordingStateOffset = offsetof(CardRecordingHeader, fixed.displayOptions2);
// Byte 32 (the channel number) of channel record `index`.
constexpr std::size_t cardChannelNumberOffset(unsigned index) {
  return offsetof(CardRecordingHeader, channels) + CHANNEL_RECORD_BYTES * index +
         offsetof(ChannelRecord, physicalChannel);
}
static_assert(cardChannelNumberOffset(0) == 142);

// A ring still being written round (state 0x80) holds its older part after the write position,
// recorded before its start time, the time of physical scan 0. The scan `scansBefore` scans
// before physical scan 0 (1: the ring's last scan, recorded one interval before scan 0) lies this
// many whole seconds before the start time: one second at an interval of up to a second, else
// the whole seconds of the intervals between them.
std::int64_t cardRingSecondsBeforeStart(std::int64_t scansBefore, double interval);

constexpr unsigned cardChannelCount(const CardRecordingHeader& h) {
  return h.fixed.channelCount & kCardChannelCountMask;
}
constexpr std::uint32_t cardWritePosition(const CardRecordingHeader& h) {
  return h.fixed.pretriggerPoints | (static_cast<std::uint32_t>(h.fixed.posttriggerPoints) << 16);
}
constexpr void setCardWritePosition(CardRecordingHeader& h, std::uint32_t scan) {
  h.fixed.pretriggerPoints = static_cast<std::uint16_t>(scan);
  h.fixed.posttriggerPoints = static_cast<std::uint16_t>(scan >> 16);
}
constexpr std::uint8_t cardRecordingState(const CardRecordingHeader& h) {
  return h.fixed.displayOptions2 & kCardStateMask;
}
// Whether the last of the N channels is the event-marker channel.
constexpr bool hasEventMarkerChannel(const CardRecordingHeader& h) {
  const unsigned n = cardChannelCount(h);
  return n >= 1 && n <= kCardChannelRecords && h.channels[n - 1].physicalChannel == kEventMarkerChannel;
}
// Scans held by dataBytes (0 for a header without channels).
constexpr std::uint32_t cardScanCount(const CardRecordingHeader& h) {
  const unsigned n = cardChannelCount(h);
  return n == 0 ? 0 : h.fixed.dataBytes / (2u * n);
}

// The header test of card files: end mark, channel table offset and record size, headerSize 1536.
bool isCardHeader(const CardRecordingHeader& h);

// The header at the start of `bytes` when it passes the header test and names 1 to 29 channels.
std::optional<CardRecordingHeader> readCardRecordingHeader(std::span<const std::uint8_t> bytes);

}  // namespace kx
