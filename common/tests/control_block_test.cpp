// Control block of the disk buffer: documented offsets, a byte fixture read through the record
// and its accessors, the description that overlaps pretriggerSamples, and the region constants.
#include "common/control_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/byte_order.h"
#include "common/tests/support/layout_check.h"

namespace kx {
namespace {

using B = AcquisitionControlBlock;

// The rows leave gaps, for example bytes 12 to 15, so this table does not describe the whole
// block. Several four-byte fields start at offsets that are not multiples of four, such as
// fileScanBase at 70, and alignment padding would break the layout. Some values are split: the
// mark base has its index at 58, its low wrap word at 60 and its high one at 288.
TEST(ControlBlockLayout, EveryDocumentedFieldSitsAtItsOffset) {
  test::expectFieldLayout<B>({
      KX_FIELD(B, controlFlags, 0, 1),          KX_FIELD(B, storageFlags, 1, 1),
      KX_FIELD(B, scanChannels, 2, 2),          KX_FIELD(B, compressionCode, 4, 2),
      KX_FIELD(B, ringSamples, 6, 2),           KX_FIELD(B, screenRingColumns, 8, 2),
      KX_FIELD(B, armIndex, 10, 2),             KX_FIELD(B, writeIndex, 16, 2),
      KX_FIELD(B, triggerScanPos, 18, 2),       KX_FIELD(B, acqWindow, 20, 4),
      KX_FIELD(B, columnsProduced, 24, 4),      KX_FIELD(B, gapCount, 28, 4),
      KX_FIELD(B, baudOrError, 32, 4),          KX_FIELD(B, armStatus, 36, 4),
      KX_FIELD(B, gainCodes, 40, 2),            KX_FIELD(B, skipSamples, 42, 2),
      KX_FIELD(B, screenBufferHandle, 46, 2),   KX_FIELD(B, rateWord, 54, 2),
      KX_FIELD(B, sampleFlagMask, 56, 1),       KX_FIELD(B, triggerFlags, 57, 1),
      KX_FIELD(B, markBaseIndex, 58, 2),        KX_FIELD(B, markBaseWrapLow, 60, 2),
      KX_FIELD(B, lastEntryWrapLow, 62, 2),     KX_FIELD(B, tcpScanActive, 66, 2),
      KX_FIELD(B, lastEntryIndex, 68, 2),       KX_FIELD(B, fileScanBase, 70, 4),
      KX_FIELD(B, startTimeOffset, 74, 4),      KX_FIELD(B, commentFileOffset, 78, 4),
      KX_FIELD(B, averageCount, 82, 2),         KX_FIELD(B, lastEntryWrapHigh, 84, 2),
      KX_FIELD(B, segmentStartIndex, 86, 2),    KX_FIELD(B, segmentStartWrapLow, 88, 2),
      KX_FIELD(B, firstIndexAfterArm, 90, 2),   KX_FIELD(B, zeroScanTable, 102, 2),
      KX_FIELD(B, word104, 104, 2),             KX_FIELD(B, triggerArmIndex, 106, 2),
      KX_FIELD(B, wrapCount, 108, 4),           KX_FIELD(B, ringSegments, 112, 2),
      KX_FIELD(B, segmentIndex, 114, 2),        KX_FIELD(B, startMarkWritten, 116, 1),
      KX_FIELD(B, familyByte, 117, 1),          KX_FIELD(B, triggerSlot, 120, 2),
      KX_FIELD(B, displayMode, 122, 2),         KX_FIELD(B, triggerWindow, 124, 2),
      KX_FIELD(B, displayTailColumn, 126, 2),   KX_FIELD(B, triggerCountdown, 128, 2),
      KX_FIELD(B, triggerColumn, 130, 4),       KX_FIELD(B, triggerSlope, 134, 1),
      KX_FIELD(B, triggerReset, 135, 1),        KX_FIELD(B, listDivisor, 136, 2),
      KX_FIELD(B, commandByte, 138, 1),         KX_FIELD(B, deviceCode, 139, 1),
      KX_FIELD(B, diskWriterResult, 140, 2),    KX_FIELD(B, fileCapacityScans, 142, 4),
      KX_FIELD(B, scanPeriod, 146, 4),          KX_FIELD(B, channelGroupMasks, 150, 4),
      KX_FIELD(B, deviceInfo, 182, 4),          KX_FIELD(B, deviceSerial, 186, 5),
      KX_FIELD(B, deviceDescription, 199, 15),  KX_FIELD(B, pretriggerSamples, 214, 2),
      KX_FIELD(B, posttriggerSamples, 216, 2),  KX_FIELD(B, resetWords218, 218, 4),
      KX_FIELD(B, startWriteIndex, 226, 2),     KX_FIELD(B, byte230, 230, 1),
      KX_FIELD(B, deviceOptions, 231, 1),       KX_FIELD(B, modbusChannel, 232, 1),
      KX_FIELD(B, pauseState, 234, 1),          KX_FIELD(B, moduleRange, 248, 2),
      KX_FIELD(B, fileBytesLeft, 250, 4),       KX_FIELD(B, segmentOpen, 254, 1),
      KX_FIELD(B, sideFilesActive, 255, 1),     KX_FIELD(B, startModeFlags, 256, 2),
      KX_FIELD(B, armIndexWrap, 258, 4),        KX_FIELD(B, firstIndexWrap, 262, 4),
      KX_FIELD(B, startTick, 266, 4),           KX_FIELD(B, tickWraps, 270, 4),
      KX_FIELD(B, armTick, 274, 4),             KX_FIELD(B, startWrapCount, 278, 4),
      KX_FIELD(B, triggerArmWrap, 282, 4),      KX_FIELD(B, segmentStartWrapHigh, 286, 2),
      KX_FIELD(B, markBaseWrapHigh, 288, 2),    KX_FIELD(B, attachWord290, 290, 2),
      KX_FIELD(B, attachWords292, 292, 6),      KX_FIELD(B, moduleConfig, 298, 16),
      KX_FIELD(B, moduleNibbles, 426, 320),     KX_FIELD(B, segmentStarts, 746, 514),
      KX_FIELD(B, recordingPath, 1260, 260),    KX_FIELD(B, scanTable, 1520, 1024),
  });
}

TEST(ControlBlockRegion, SizesOfTheDiskBuffer) {
  EXPECT_EQ(DISK_BUFFER_BYTES, 65532u);
  EXPECT_EQ(sizeof(AcquisitionControlBlock), 2544u);
  // The header and the 16-bit ring samples fill the buffer exactly: 2544 + 2 * 31494 = 65532.
  EXPECT_EQ(DISK_HEADER_BYTES + 2 * DISK_RING_SAMPLES, DISK_BUFFER_BYTES);
  // Room for the start of every segment of a full ring (31494 / 256 segments, plus one).
  EXPECT_GE(kSegmentStartEntries, DISK_RING_SAMPLES / kRingSegmentSamples + 1);

  std::vector<std::uint8_t> region(DISK_BUFFER_BYTES);
  // Both helpers return addresses inside the region: the block at its start, the ring directly
  // behind the 2544 header bytes. The pointers are good only while the region lives.
  EXPECT_EQ(static_cast<void*>(controlBlockOf(region.data())), region.data());
  EXPECT_EQ(static_cast<void*>(ringOf(region.data())), region.data() + 2544);
}

// A region image written byte by byte at the documented offsets, the way another program sees it.
std::vector<std::uint8_t> handMadeBlock() {
  // The image covers the header alone, without the ring. Starting from zeros also supplies the NUL
  // behind the texts copied in below.
  std::vector<std::uint8_t> b(DISK_HEADER_BYTES, 0);
  // The span views the vector's storage, so the vector must not be resized while it is in use.
  std::span<std::uint8_t> s(b);
  b[0] = ControlFlag::ARM | ControlFlag::RECORDING;
  b[1] = StorageFlag::writeThrough | StorageFlag::remoteEventOn;
  storeLe<std::uint16_t>(s, 2, 2);          // scanChannels
  storeLe<std::uint16_t>(s, 6, 31494);      // ringSamples
  storeLe<std::uint16_t>(s, 16, 0x1234);    // writeIndex
  storeLe<std::uint32_t>(s, 20, 0x00010002);  // acqWindow
  storeLe<std::int32_t>(s, 32, -2400);      // baudOrError
  // The nine words of the three ring positions all have different values, so a swap of two words
  // or of low and high wrap half cannot go unnoticed.
  storeLe<std::uint16_t>(s, 58, 0x0102);    // mark base index
  storeLe<std::uint16_t>(s, 60, 0x0304);    //   wrap low
  storeLe<std::uint16_t>(s, 288, 0x0506);   //   wrap high
  storeLe<std::uint16_t>(s, 68, 0x1112);    // last entry index
  storeLe<std::uint16_t>(s, 62, 0x1314);    //   wrap low
  storeLe<std::uint16_t>(s, 84, 0x1516);    //   wrap high
  storeLe<std::uint16_t>(s, 86, 0x2122);    // segment start index
  storeLe<std::uint16_t>(s, 88, 0x2324);    //   wrap low
  storeLe<std::uint16_t>(s, 286, 0x2526);   //   wrap high
  storeLe<std::int16_t>(s, 90, -1);         // firstIndexAfterArm
  storeLe<std::uint32_t>(s, 108, 7);        // wrapCount
  storeLe<std::uint16_t>(s, 136, 0x8000);   // listDivisor
  b[138] = 2;                               // commandByte: COM3
  b[139] = 'Z' | 0x80;                      // deviceCode, identified
  storeLe<std::uint16_t>(s, 140, 0xFEFF);   // diskWriterResult
  // Bytes 150 and 151 together form group word 0, 0xFFFF. Word 1 follows at 152.
  b[150] = 0xFF;
  b[151] = 0xFF;
  storeLe<std::uint16_t>(s, 152, 1);        // channelGroupMasks word at 152
  storeLe<std::uint16_t>(s, 182, 0x0005);   // unipolar scan positions 0 and 2
  // Eleven characters are copied without a NUL. The zero at byte 210 ends the text.
  std::memcpy(b.data() + 199, "KX-469 demo", 11);
  // The two fields also form one 32-bit count, low word first: 0xBEEF and 0x0001 read together
  // give 0x0001BEEF.
  storeLe<std::uint16_t>(s, 214, 0xBEEF);   // pretriggerSamples
  storeLe<std::uint16_t>(s, 216, 0x0001);   // posttriggerSamples
  // The path has 16 characters, and the zero fill behind it terminates it.
  std::memcpy(b.data() + 1260, "C:\\DATA\\RUN1.KVR", 16);
  storeLe<std::uint32_t>(s, 1520, 0x8001);  // scanTable[0]
  storeLe<std::uint32_t>(s, 1524, 0x8000);  // scanTable[1]
  // Entry 255 starts at 1520 + 4 * 255 = 2540 and ends with the block at 2544, so it catches a
  // table that is one entry too short.
  storeLe<std::uint32_t>(s, 2540, 0xCAFEF00D);  // last scanTable entry
  return b;
}

TEST(ControlBlockBytes, HandMadeImageReadsThroughTheRecordAndRoundTrips) {
  const std::vector<std::uint8_t> bytes = handMadeBlock();
  const auto parsed = recordFromBytes<AcquisitionControlBlock>(bytes);
  ASSERT_TRUE(parsed.has_value());
  const AcquisitionControlBlock& cb = *parsed;
  // The mask is needed because ARM is set in the same byte.
  EXPECT_EQ(cb.controlFlags & ControlFlag::RECORDING, ControlFlag::RECORDING);
  EXPECT_EQ(cb.scanChannels, 2);
  EXPECT_EQ(cb.ringSamples, DISK_RING_SAMPLES);
  EXPECT_EQ(cb.writeIndex, 0x1234);
  EXPECT_EQ(cb.acqWindow, 0x00010002u);
  EXPECT_EQ(cb.baudOrError, kSpecialBaud2400);
  // The inner parentheses keep the preprocessor from splitting the macro argument at the comma
  // between the braces. The wrap count joins the words at 288 and 60: 0x0506 above 0x0304.
  EXPECT_EQ(markBase(cb), (RingPosition{0x0102, 0x05060304}));
  EXPECT_EQ(lastEntryPos(cb), (RingPosition{0x1112, 0x15161314}));
  EXPECT_EQ(segmentStart(cb), (RingPosition{0x2122, 0x25262324}));
  EXPECT_EQ(cb.firstIndexAfterArm, -1);
  EXPECT_EQ(cb.wrapCount, 7u);
  EXPECT_EQ(cb.listDivisor, kListDivisorZero);
  // The command byte is the low half and the device code the high half: 2 at byte 138 and 'Z' |
  // 0x80 = 0xDA at byte 139 read as 0xDA02.
  EXPECT_EQ(commandWord(cb), 0xDA02);
  // The mask removes the identified bit, 0xDA to 0x5A, before the letter is compared.
  EXPECT_EQ(cb.deviceCode & kDeviceCodeLetterMask, 'Z');
  EXPECT_EQ(cb.diskWriterResult, DiskWriterResult::diskFull);
  EXPECT_EQ(channelGroupWord(cb, 0), 0xFFFF);
  EXPECT_EQ(channelGroupWord(cb, 1), 1);
  // The scan-position bits are the word at 182, the first half of the four-byte deviceInfo field.
  EXPECT_EQ(unipolarScanPositions(cb), 0x0005);
  EXPECT_EQ(deviceDescriptionText(cb), "KX-469 demo");
  EXPECT_EQ(triggeredStorageSamples(cb), 0x0001BEEFu);
  EXPECT_EQ(recordingPathText(cb), "C:\\DATA\\RUN1.KVR");
  EXPECT_EQ(cb.scanTable[0], kScanTableDigitalInverted);
  EXPECT_EQ(cb.scanTable[1], kScanTablePlain);
  EXPECT_EQ(cb.scanTable[255], 0xCAFEF00Du);

  std::vector<std::uint8_t> back(DISK_HEADER_BYTES);
  ASSERT_TRUE(recordToBytes(cb, std::span<std::uint8_t>(back)));
  // Besides the values read above, this covers the fields that no accessor looked at.
  EXPECT_EQ(back, bytes);
}

// This is the writing side of the handMadeBlock values: the setters have to place the same words
// at the same offsets that the byte-by-byte image uses.
TEST(ControlBlockAccessors, SplitPositionsWriteTheirThreeWords) {
  auto cb = std::make_unique<AcquisitionControlBlock>();
  std::memset(cb.get(), 0, sizeof *cb);
  setMarkBase(*cb, {0x0102, 0x05060304});
  setLastEntryPos(*cb, {0x1112, 0x15161314});
  setSegmentStart(*cb, {0x2122, 0x25262324});
  setCommandWord(*cb, 0xDA02);
  setChannelGroupWord(*cb, 0, 0xFFFF);
  setChannelGroupWord(*cb, 1, 1);
  // channelGroupMasks has four bytes, so only indexes 0 and 1 exist. An unchecked index 2 would
  // write to bytes 154 and 155, and byte 154 is looked at below.
  setChannelGroupWord(*cb, 2, 0x7777);  // no such word: nothing written
  setUnipolarScanPositions(*cb, 0x0005);
  setTriggeredStorageSamples(*cb, 0x0001BEEF);

  std::vector<std::uint8_t> image(DISK_HEADER_BYTES);
  ASSERT_TRUE(recordToBytes(*cb, std::span<std::uint8_t>(image)));
  const std::vector<std::uint8_t> expected = handMadeBlock();
  // Only the words written by the setters are compared, because the expected image also fills
  // fields this test leaves zero. The first nine offsets are the index, low wrap and high wrap
  // words of the three positions, in the order they were set.
  for (std::size_t offset : {58u, 60u, 288u, 68u, 62u, 84u, 86u, 88u, 286u, 150u, 152u, 182u,
                             214u, 216u}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(loadLe<std::uint16_t>(image, offset), loadLe<std::uint16_t>(expected, offset));
  }
  // One call of setCommandWord fills both bytes, so it replaces the device code together with the
  // command.
  EXPECT_EQ(image[138], 2);
  EXPECT_EQ(image[139], 0xDA);
  EXPECT_EQ(image[154], 0);
}

TEST(ControlBlockDescription, ReaderStopsAtNulOrAfterFifteenBytes) {
  auto cb = std::make_unique<AcquisitionControlBlock>();
  std::memset(cb.get(), 0, sizeof *cb);
  EXPECT_EQ(deviceDescriptionText(*cb), "");  // the region starts zeroed: nothing in the title

  // A full 15-byte description is followed by pretriggerSamples, which is not part of it.
  std::memcpy(cb->deviceDescription, "ABCDEFGHIJKLMNO", 15);
  cb->pretriggerSamples = 0x5150;  // 'P' 'Q' in the bytes a 16-byte reader would take
  EXPECT_EQ(deviceDescriptionText(*cb), "ABCDEFGHIJKLMNO");

  // The 13 bytes are "short", a NUL and "garbage". The last two bytes of the field keep 'N' and
  // 'O' from before, and the reader ignores everything behind the NUL.
  std::memcpy(cb->deviceDescription, "short\0garbage", 13);
  EXPECT_EQ(deviceDescriptionText(*cb), "short");

  // Writing pretriggerSamples changes the byte at 214 and nothing of the description.
  cb->pretriggerSamples = 0;
  std::vector<std::uint8_t> image(DISK_HEADER_BYTES);
  ASSERT_TRUE(recordToBytes(*cb, std::span<std::uint8_t>(image)));
  // Byte 211 is 199 + 12, the final letter of "garbage", and byte 213 is the 'O' that remained in
  // the last position of the field.
  EXPECT_EQ(image[211], 'e');
  EXPECT_EQ(image[213], 'O');
  EXPECT_EQ(image[214], 0);
}

TEST(ControlBlockRecordingPath, StoresWholePathsOnlyAndClearsTheTail) {
  auto cb = std::make_unique<AcquisitionControlBlock>();
  // Filling with 'x' instead of zero means that every NUL found later was written by
  // setRecordingPath.
  std::memset(cb.get(), 'x', sizeof *cb);
  ASSERT_TRUE(setRecordingPath(*cb, "C:\\A.KVR"));
  EXPECT_EQ(recordingPathText(*cb), "C:\\A.KVR");
  // The last byte of the field is cleared even for an eight-character path, so no remains of an
  // earlier, longer path stay behind the text.
  EXPECT_EQ(cb->recordingPath[259], '\0');

  // 259 characters plus the NUL fill the 260-byte field, the longest path that is accepted.
  const std::string longest(259, 'p');
  ASSERT_TRUE(setRecordingPath(*cb, longest));
  EXPECT_EQ(recordingPathText(*cb), longest);

  // With 260 characters there is no room for the NUL. The path is refused whole rather than cut
  // short, and the caller learns it from the return value.
  EXPECT_FALSE(setRecordingPath(*cb, std::string(260, 'q')));
  EXPECT_EQ(recordingPathText(*cb), longest);  // left unchanged

  // An empty path is accepted and erases the stored one.
  ASSERT_TRUE(setRecordingPath(*cb, ""));
  EXPECT_EQ(recordingPathText(*cb), "");

  // A path field without a NUL is read to its end, never into scanTable.
  std::memset(cb->recordingPath, 'z', kRecordingPathBytes);
  // scanTable begins right behind the field and still holds the 'x' fill, so a reader without the
  // length limit would return more than 260 characters.
  EXPECT_EQ(recordingPathText(*cb).size(), kRecordingPathBytes);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(ControlBlockAtomics, PolledWordsAreTheDocumentedBytes) {
  std::vector<std::uint8_t> region(DISK_BUFFER_BYTES, 0);  // heap storage: aligned like a mapping
  // The block is a view of the region's bytes and not a copy, which is why the atomic writes can
  // be checked in the vector afterwards.
  AcquisitionControlBlock& cb = *controlBlockOf(region.data());
  // fetch_or adds its bit without disturbing bits that another writer has set in the same byte. A
  // plain store would replace them all.
  atomicControlFlags(cb).fetch_or(ControlFlag::ARM);
  atomicWriteIndex(cb).store(0x1234);
  atomicWrapCount(cb).store(0x01020304);
  atomicColumnsProduced(cb).fetch_add(5);
  // Two single increments have to add up, so byte 28 holds 2.
  atomicGapCount(cb).fetch_add(1);
  atomicGapCount(cb).fetch_add(1);
  atomicCommandByte(cb).store(0xBC);
  atomicDeviceCode(cb).fetch_or(kDeviceCodeIdentified);
  atomicDiskWriterResult(cb).store(DiskWriterResult::pending);

  EXPECT_EQ(region[0], ControlFlag::ARM);
  // Plain little-endian reads find the values at the documented offsets, so a program that knows
  // only the layout sees what the atomics wrote. The polled 16-bit and 32-bit words lie at
  // multiples of their own size (16, 24, 28, 108, 140), as atomic access requires.
  EXPECT_EQ(loadLe<std::uint16_t>(region, 16), 0x1234);
  EXPECT_EQ(loadLe<std::uint32_t>(region, 108), 0x01020304u);
  EXPECT_EQ(loadLe<std::uint32_t>(region, 24), 5u);
  EXPECT_EQ(loadLe<std::uint32_t>(region, 28), 2u);
  EXPECT_EQ(region[138], 0xBC);
  EXPECT_EQ(region[139], 0x80);
  // The pending result reads as 0xFFFF and differs from diskFull, 0xFEFF, only in the upper byte,
  // so the whole word has to be compared.
  EXPECT_EQ(loadLe<std::uint16_t>(region, 140), 0xFFFF);
}

}  // namespace
}  // namespace kx
