// The disk buffer kxDskBuf and its AcquisitionControlBlock.
//
// The disk buffer is one named shared mapping of DISK_BUFFER_BYTES: the first DISK_HEADER_BYTES
// are the control block (flags, indices, counters and mailbox words of a running acquisition), the
// rest a ring of DISK_RING_SAMPLES signed 16-bit samples. The acquisition program creates it; the
// acquisition server, the driver library, the compressor, the disk writer and the toolbar open it.
// Each field has one writer at a time; groups that are read together are written under the
// instance's CirchdMutex.
//
// Control block (offsets from the start of the region; fields marked * have no use beyond the
// server's own bookkeeping, their widths keep the layout):
//   off  size type     field               meaning
//   0    1    u8       controlFlags        ControlFlag bits
//   1    1    u8       storageFlags        StorageFlag bits
//   2    2    u16      scanChannels        samples per scan
//   4    2    u16      compressionCode     display compression / skip columns - 1
//   6    2    u16      ringSamples         samples of the ring in use (whole scans)
//   8    2    u16      screenRingColumns   columns per channel of the screen buffer
//   10   2    u16      armIndex            writeIndex when the server took an arm request
//   12   4    u32      ringWaiters         ring readers asleep on the producer word (our own
//                                          programs only: the word was free in every party)
//   16   2    u16      writeIndex          producer index in the ring, in samples
//   18   2    u16      triggerScanPos      compared with displayTailColumn
//   20   4    u32      acqWindow           the acquisition program's main window (0 none)
//   24   4    u32      columnsProduced     display columns produced since the reset
//   28   4    u32      gapCount            gaps in the current recording
//   32   4    i32      baudOrError         baud for the server (-2400 special); its error code
//   36   4    u16[2]   armStatus           cleared when a scan is armed
//   40   2    u16      gainCodes           gain pairs, or enabled-channel bits 0-15
//   42   2    u16      skipSamples         (skip columns - 1) x channels; skip columns =
//                                            (skip factor - 1) div rate divisor + 1
//   44   2    u16      writerFileOpen      1 while the disk writer holds recordingPath open (our
//                                          own programs: the word was free in every party)
//   46   2    u16      screenBufferHandle  low 16 bits of the screen-buffer handle; 0 = let go
//   54   2    u16      rateWord            rate word of the rate set-up
//   56   1    u8       sampleFlagMask      flag bits of each sample (3)
//   57   1    u8       triggerFlags        0x82, | 1 for a falling trigger slope
//   58   2    u16      markBaseIndex       mark base position: index (wrap at 60 and 288)
//   60   2    u16      markBaseWrapLow
//   62   2    u16      lastEntryWrapLow    last .KVE entry position: wrap low (index 68, high 84)
//   66   2    u16      tcpScanActive       1 while an Ethernet instrument scans
//   68   2    u16      lastEntryIndex
//   70   4    u32      fileScanBase        scan index in the file of the next stored sample
//   74   4    u32      startTimeOffset     seconds from startTime to the arm
//   78   4    u32      commentFileOffset   3 + bytes of .KVN written so far
//   82   2    u16      averageCount        instrument frames per stored sample
//   84   2    u16      lastEntryWrapHigh
//   86   2    u16      segmentStartIndex   segment start position (wrap at 88 and 286)
//   88   2    u16      segmentStartWrapLow
//   90   2    i16      firstIndexAfterArm  first index stored after the arm; -1 until then
//   102  2    u16      zeroScanTable       nonzero: the server zeroes scanTable
//   104  2    u16      word104 *           0 at start
//   106  2    u16      triggerArmIndex     writeIndex at the counter reset
//   108  4    u32      wrapCount           times the producer wrapped the ring
//   112  2    u16      ringSegments        ringSamples / 256, at least 2
//   114  2    u16      segmentIndex        segment that holds writeIndex
//   116  1    u8       startMarkWritten
//   117  1    u8       familyByte          0, or the kx_info input-capability byte
//   120  2    u16      triggerSlot         scan position of the trigger channel (255, 256)
//   122  2    u16      displayMode         0 scrolling, else header word 106
//   124  2    u16      triggerWindow       plot width + 2
//   126  2    u16      displayTailColumn
//   128  2    i16      triggerCountdown *
//   130  4    u32      triggerColumn       column count of the last trigger
//   134  1    i8       triggerSlope        1 rising, -1 falling, 0 free running
//   135  1    u8       triggerReset *      1
//   136  2    u16      listDivisor         scan-list rate divisor (0x8000 stands for 0)
//   138  1    u8       commandByte         the server's mailbox (CommandByte values)
//   139  1    u8       deviceCode          device code letter (bits 0-6), identified (bit 7)
//   140  2    u16      diskWriterResult    the disk writer's answer (DiskWriterResult)
//   142  4    u32      fileCapacityScans   scans the data file may hold
//   146  4    u32      scanPeriod          timing value of the rate set-up
//   150  4    u8[4]    channelGroupMasks   enable mask of each group of 8 channels
//   182  4    u8[4]    deviceInfo          'F': unipolar scan positions; else identification
//   186  5    u8[5]    deviceSerial        identification bytes
//   199  15   char     deviceDescription   text; its 16th byte is the low byte of 214
//   214  2    u16      pretriggerSamples   (the u32 at header 56 in Triggered Storage)
//   216  2    u16      posttriggerSamples
//   218  4    u16[2]   resetWords218 *     0 at the counter reset
//   226  2    u16      startWriteIndex *   writeIndex at the start of acquiring
//   230  1    u8       byte230 *           8 at start
//   231  1    u8       deviceOptions       'F': feature bits and input range code
//   232  1    u8       modbusChannel       Modbus: channel the configuration commands address
//   233  1    u8       deviceLost          1 while the server's port fails (the instrument went away)
//   234  1    u8       pauseState          bit 2 paused (DSR dropped); 64 at a remote-event start
//   235  1    u8       deviceByte          the byte a DEVICE_BYTE request writes to the instrument
//                                          (our own programs only: the byte was free in every party)
//   248  2    u16      moduleRange         Modbus module address range
//   250  4    u32      fileBytesLeft       bytes the disk writer may still write; 0 = no file
//   254  1    u8       segmentOpen
//   255  1    u8       sideFilesActive
//   256  2    u16      startModeFlags *    storageFlags bit 6, !bit 7 at the start of acquiring
//   258  4    u32      armIndexWrap *      wrapCount taken with armIndex
//   262  4    u32      firstIndexWrap *    wrapCount taken with firstIndexAfterArm
//   266  4    u32      startTick           tick count at arm
//   270  4    u32      tickWraps           its wrap count
//   274  4    u32      armTick             tick count when the scan was armed
//   278  4    u32      startWrapCount *    wrapCount at the start of acquiring
//   282  4    u32      triggerArmWrap      wrapCount at the counter reset
//   286  2    u16      segmentStartWrapHigh
//   288  2    u16      markBaseWrapHigh
//   290  2    u16      attachWord290 *     10 at each attachment
//   292  6    u16[3]   attachWords292 *    0xE100, 0, 0
//   298  16   u16[8]   moduleConfig        Modbus configuration words
//   314  2    u16      headerPatchState    the program's request that the disk writer put
//                                          headerPatchData into the data file it holds at
//                                          headerPatchOffset (HeaderPatch values; our own
//                                          programs only: 314-425 were free in every party)
//   316  2    u16      headerPatchOffset   file offset of the patch: within the header's bytes
//                                          4 .. headerSize - 3
//   318  2    u16      headerPatchBytes    its length, 1 .. kHeaderPatchMaxBytes
//   320  106  u8       headerPatchData
//   426  320  u8       moduleNibbles       Modbus module nibbles
//   746  514  u16[257] segmentStarts       start sample of segment k (ringSegments + 1 used)
//   1260 260  char     recordingPath       data file being recorded; empty = no file
//   1520 1024 u32[256] scanTable           one entry per enabled channel in scan order
//
// Worked example: a running 2-channel recording of COM3 for device code 'Z' starts
//     0  03 00 02 00 ...                       controlFlags ARM|RECORDING, 2 channels
//   136  00 80 02 DA ...                       listDivisor 0x8000, commandByte 2, deviceCode 'Z'|0x80
// and recordingPath at 1260 holds "C:\DATA\RUN1.KVR" followed by NULs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kx {

inline constexpr std::size_t DISK_BUFFER_BYTES = 0xFFFC;
inline constexpr std::size_t DISK_HEADER_BYTES = 2544;
inline constexpr std::size_t DISK_RING_SAMPLES = (DISK_BUFFER_BYTES - DISK_HEADER_BYTES) / 2;
static_assert(DISK_RING_SAMPLES == 31494);
// The acquisition program zeroes the control block and the first ring samples at creation.
inline constexpr std::size_t DISK_CLEARED_BYTES = 5088;

inline constexpr std::size_t kDeviceDescriptionChars = 15;  // a reader's limit (see below)
inline constexpr std::size_t kRecordingPathBytes = 260;
inline constexpr std::size_t kScanTableEntries = 256;
inline constexpr std::size_t kSegmentStartEntries = 257;

struct __attribute__((packed)) AcquisitionControlBlock {
  std::uint8_t controlFlags;           // 0
  std::uint8_t storageFlags;           // 1
  std::uint16_t scanChannels;          // 2
  std::uint16_t compressionCode;       // 4
  std::uint16_t ringSamples;           // 6
  std::uint16_t screenRingColumns;     // 8
  std::uint16_t armIndex;              // 10
  std::uint32_t ringWaiters;           // 12
  std::uint16_t writeIndex;            // 16
  std::uint16_t triggerScanPos;        // 18
  std::uint32_t acqWindow;             // 20
  std::uint32_t columnsProduced;       // 24
  std::uint32_t gapCount;              // 28
  std::int32_t baudOrError;            // 32
  std::uint16_t armStatus[2];          // 36
  std::uint16_t gainCodes;             // 40
  std::uint16_t skipSamples;           // 42
  std::uint16_t writerFileOpen;        // 44
  std::uint16_t screenBufferHandle;    // 46
  std::uint8_t unused48[6];            // 48
  std::uint16_t rateWord;              // 54
  std::uint8_t sampleFlagMask;         // 56
  std::uint8_t triggerFlags;           // 57
  std::uint16_t markBaseIndex;         // 58
  std::uint16_t markBaseWrapLow;       // 60
  std::uint16_t lastEntryWrapLow;      // 62
  std::uint8_t unused64[2];            // 64
  std::uint16_t tcpScanActive;         // 66
  std::uint16_t lastEntryIndex;        // 68
  std::uint32_t fileScanBase;          // 70
  std::uint32_t startTimeOffset;       // 74
  std::uint32_t commentFileOffset;     // 78
  std::uint16_t averageCount;          // 82
  std::uint16_t lastEntryWrapHigh;     // 84
  std::uint16_t segmentStartIndex;     // 86
  std::uint16_t segmentStartWrapLow;   // 88
  std::int16_t firstIndexAfterArm;     // 90
  std::uint8_t unused92[10];           // 92
  std::uint16_t zeroScanTable;         // 102
  std::uint16_t word104;               // 104
  std::uint16_t triggerArmIndex;       // 106
  std::uint32_t wrapCount;             // 108
  std::uint16_t ringSegments;          // 112
  std::uint16_t segmentIndex;          // 114
  std::uint8_t startMarkWritten;       // 116
  std::uint8_t familyByte;             // 117
  std::uint8_t unused118[2];           // 118
  std::uint16_t triggerSlot;           // 120
  std::uint16_t displayMode;           // 122
  std::uint16_t triggerWindow;         // 124
  std::uint16_t displayTailColumn;     // 126
  std::int16_t triggerCountdown;       // 128
  std::uint32_t triggerColumn;         // 130
  std::int8_t triggerSlope;            // 134
  std::uint8_t triggerReset;           // 135
  std::uint16_t listDivisor;           // 136
  std::uint8_t commandByte;            // 138
  std::uint8_t deviceCode;             // 139
  std::uint16_t diskWriterResult;      // 140
  std::uint32_t fileCapacityScans;     // 142
  std::uint32_t scanPeriod;            // 146
  std::uint8_t channelGroupMasks[4];   // 150
  std::uint8_t unused154[28];          // 154
  std::uint8_t deviceInfo[4];          // 182
  std::uint8_t deviceSerial[5];        // 186
  std::uint8_t unused191[8];           // 191
  // The description is declared 16 bytes wide by its writers but its last byte is the low byte
  // of pretriggerSamples; readers stop at the first NUL or after 15 bytes.
  char deviceDescription[kDeviceDescriptionChars];  // 199
  std::uint16_t pretriggerSamples;     // 214
  std::uint16_t posttriggerSamples;    // 216
  std::uint16_t resetWords218[2];      // 218
  std::uint8_t unused222[4];           // 222
  std::uint16_t startWriteIndex;       // 226
  std::uint8_t unused228[2];           // 228
  std::uint8_t byte230;                // 230
  std::uint8_t deviceOptions;          // 231
  std::uint8_t modbusChannel;          // 232
  std::uint8_t deviceLost;             // 233
  std::uint8_t pauseState;             // 234
  std::uint8_t deviceByte;             // 235
  std::uint8_t unused236[12];          // 236
  std::uint16_t moduleRange;           // 248
  std::uint32_t fileBytesLeft;         // 250
  std::uint8_t segmentOpen;            // 254
  std::uint8_t sideFilesActive;        // 255
  std::uint16_t startModeFlags;        // 256
  std::uint32_t armIndexWrap;          // 258
  std::uint32_t firstIndexWrap;        // 262
  std::uint32_t startTick;             // 266
  std::uint32_t tickWraps;             // 270
  std::uint32_t armTick;               // 274
  std::uint32_t startWrapCount;        // 278
  std::uint32_t triggerArmWrap;        // 282
  std::uint16_t segmentStartWrapHigh;  // 286
  std::uint16_t markBaseWrapHigh;      // 288
  std::uint16_t attachWord290;         // 290
  std::uint16_t attachWords292[3];     // 292
  std::uint16_t moduleConfig[8];       // 298
  std::uint16_t headerPatchState;      // 314
  std::uint16_t headerPatchOffset;     // 316
  std::uint16_t headerPatchBytes;      // 318
  std::uint8_t headerPatchData[106];   // 320
  std::uint8_t moduleNibbles[320];     // 426
  std::uint16_t segmentStarts[kSegmentStartEntries];  // 746
  char recordingPath[kRecordingPathBytes];             // 1260
  std::uint32_t scanTable[kScanTableEntries];          // 1520
};

#define KX_CB_AT(field, offset) \
  static_assert(offsetof(AcquisitionControlBlock, field) == (offset), #field)
static_assert(sizeof(AcquisitionControlBlock) == DISK_HEADER_BYTES);
KX_CB_AT(controlFlags, 0);
KX_CB_AT(storageFlags, 1);
KX_CB_AT(scanChannels, 2);
KX_CB_AT(compressionCode, 4);
KX_CB_AT(ringSamples, 6);
KX_CB_AT(screenRingColumns, 8);
KX_CB_AT(armIndex, 10);
KX_CB_AT(ringWaiters, 12);
KX_CB_AT(writeIndex, 16);
KX_CB_AT(triggerScanPos, 18);
KX_CB_AT(acqWindow, 20);
KX_CB_AT(columnsProduced, 24);
KX_CB_AT(gapCount, 28);
KX_CB_AT(baudOrError, 32);
KX_CB_AT(armStatus, 36);
KX_CB_AT(gainCodes, 40);
KX_CB_AT(skipSamples, 42);
KX_CB_AT(writerFileOpen, 44);
KX_CB_AT(screenBufferHandle, 46);
KX_CB_AT(rateWord, 54);
KX_CB_AT(sampleFlagMask, 56);
KX_CB_AT(triggerFlags, 57);
KX_CB_AT(markBaseIndex, 58);
KX_CB_AT(markBaseWrapLow, 60);
KX_CB_AT(lastEntryWrapLow, 62);
KX_CB_AT(tcpScanActive, 66);
KX_CB_AT(lastEntryIndex, 68);
KX_CB_AT(fileScanBase, 70);
KX_CB_AT(startTimeOffset, 74);
KX_CB_AT(commentFileOffset, 78);
KX_CB_AT(averageCount, 82);
KX_CB_AT(lastEntryWrapHigh, 84);
KX_CB_AT(segmentStartIndex, 86);
KX_CB_AT(segmentStartWrapLow, 88);
KX_CB_AT(firstIndexAfterArm, 90);
KX_CB_AT(zeroScanTable, 102);
KX_CB_AT(word104, 104);
KX_CB_AT(triggerArmIndex, 106);
KX_CB_AT(wrapCount, 108);
KX_CB_AT(ringSegments, 112);
KX_CB_AT(segmentIndex, 114);
KX_CB_AT(startMarkWritten, 116);
KX_CB_AT(familyByte, 117);
KX_CB_AT(triggerSlot, 120);
KX_CB_AT(displayMode, 122);
KX_CB_AT(triggerWindow, 124);
KX_CB_AT(displayTailColumn, 126);
KX_CB_AT(triggerCountdown, 128);
KX_CB_AT(triggerColumn, 130);
KX_CB_AT(triggerSlope, 134);
KX_CB_AT(triggerReset, 135);
KX_CB_AT(listDivisor, 136);
KX_CB_AT(commandByte, 138);
KX_CB_AT(deviceCode, 139);
KX_CB_AT(diskWriterResult, 140);
KX_CB_AT(fileCapacityScans, 142);
KX_CB_AT(scanPeriod, 146);
KX_CB_AT(channelGroupMasks, 150);
KX_CB_AT(deviceInfo, 182);
KX_CB_AT(deviceSerial, 186);
KX_CB_AT(deviceDescription, 199);
KX_CB_AT(pretriggerSamples, 214);
KX_CB_AT(posttriggerSamples, 216);
KX_CB_AT(resetWords218, 218);
KX_CB_AT(startWriteIndex, 226);
KX_CB_AT(byte230, 230);
KX_CB_AT(deviceOptions, 231);
KX_CB_AT(modbusChannel, 232);
KX_CB_AT(deviceLost, 233);
KX_CB_AT(pauseState, 234);
KX_CB_AT(deviceByte, 235);
KX_CB_AT(moduleRange, 248);
KX_CB_AT(fileBytesLeft, 250);
KX_CB_AT(segmentOpen, 254);
KX_CB_AT(sideFilesActive, 255);
KX_CB_AT(startModeFlags, 256);
KX_CB_AT(armIndexWrap, 258);
KX_CB_AT(firstIndexWrap, 262);
KX_CB_AT(startTick, 266);
KX_CB_AT(tickWraps, 270);
KX_CB_AT(armTick, 274);
KX_CB_AT(startWrapCount, 278);
KX_CB_AT(triggerArmWrap, 282);
KX_CB_AT(segmentStartWrapHigh, 286);
KX_CB_AT(markBaseWrapHigh, 288);
KX_CB_AT(attachWord290, 290);
KX_CB_AT(attachWords292, 292);
KX_CB_AT(moduleConfig, 298);
KX_CB_AT(headerPatchState, 314);
KX_CB_AT(headerPatchOffset, 316);
KX_CB_AT(headerPatchBytes, 318);
KX_CB_AT(headerPatchData, 320);
KX_CB_AT(moduleNibbles, 426);
KX_CB_AT(segmentStarts, 746);
KX_CB_AT(recordingPath, 1260);
KX_CB_AT(scanTable, 1520);
#undef KX_CB_AT

// Counters and mailbox words that other processes poll sit at naturally aligned offsets, so that
// in a page-aligned mapping they can be read and written atomically (atomic accessors below).
static_assert(offsetof(AcquisitionControlBlock, writeIndex) % 2 == 0);
static_assert(offsetof(AcquisitionControlBlock, wrapCount) % 4 == 0);
static_assert(offsetof(AcquisitionControlBlock, columnsProduced) % 4 == 0);
static_assert(offsetof(AcquisitionControlBlock, gapCount) % 4 == 0);
static_assert(offsetof(AcquisitionControlBlock, diskWriterResult) % 2 == 0);
static_assert(offsetof(AcquisitionControlBlock, screenBufferHandle) % 2 == 0);
static_assert(offsetof(AcquisitionControlBlock, headerPatchState) % 2 == 0);

// --- controlFlags (byte 0) ---------------------------------------------------------------------
namespace ControlFlag {
inline constexpr std::uint8_t ARM = 0x01;               // request pending
inline constexpr std::uint8_t RECORDING = 0x02;         // the ring is stored to the data file
inline constexpr std::uint8_t RESTART = 0x04;           // rate and compression words changed
inline constexpr std::uint8_t displaySuspended = 0x08;  // display suspended
inline constexpr std::uint8_t displayRestart = 0x10;    // display restart request
inline constexpr std::uint8_t MARK = 0x20;              // write an event mark now
inline constexpr std::uint8_t COMMENT = 0x40;           // a comment belongs to the mark
inline constexpr std::uint8_t STORING = 0x80;           // samples are being stored now
}  // namespace ControlFlag

// --- storageFlags (byte 1) ---------------------------------------------------------------------
namespace StorageFlag {
inline constexpr std::uint8_t writeThrough = 0x02;       // open .KVE with write-through
inline constexpr std::uint8_t remoteEventOn = 0x10;
inline constexpr std::uint8_t remoteStorageOn = 0x20;
inline constexpr std::uint8_t remoteEventMode2 = 0x40;
inline constexpr std::uint8_t remoteStorageMode2 = 0x80;
inline constexpr std::uint8_t remoteModeMask = 0xF0;     // = header word 108 bits 12-15
}  // namespace StorageFlag

// --- pauseState (byte 234) ---------------------------------------------------------------------
namespace PauseState {
// Set by the server when a T0 or 91x instrument's DSR line dropped; the server reads nothing and
// makes no attempt to restart the instrument until the acquisition program clears it.
inline constexpr std::uint8_t devicePaused = 0x04;
}  // namespace PauseState

// --- deviceCode (byte 139) ---------------------------------------------------------------------
inline constexpr std::uint8_t kDeviceCodeLetterMask = 0x7F;
inline constexpr std::uint8_t kDeviceCodeIdentified = 0x80;  // port open, identification ended
inline constexpr std::uint8_t kDeviceDidNotStop = 0xFF;

// --- diskWriterResult (word 140) ---------------------------------------------------------------
namespace DiskWriterResult {
inline constexpr std::uint16_t fileOpen = 0;
inline constexpr std::uint16_t pending = 0xFFFF;  // written before the writer is woken
inline constexpr std::uint16_t diskFull = 0xFEFF;
}  // namespace DiskWriterResult

// --- headerPatchState (word 314) ---------------------------------------------------------------
// A change of the header of a recording the disk writer holds open (others may only read it): the
// program fills offset, length and data, then posts; the writer writes the bytes at that offset,
// syncs and answers; the program waits for the answer before it posts the next one, and takes a
// post back (posted -> none) when no answer comes. The writer refuses a patch outside the
// header's bytes 4 .. headerSize - 3 or one that would change its geometry or counts (bytes 4-17).
namespace HeaderPatch {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t posted = 1;
inline constexpr std::uint16_t written = 2;  // in the file and synced
inline constexpr std::uint16_t refused = 3;  // out of bounds, or the write failed
}  // namespace HeaderPatch
inline constexpr std::size_t kHeaderPatchMaxBytes = 106;  // the header's bytes 4-109 at most

// --- Other field values ------------------------------------------------------------------------
inline constexpr std::uint8_t kSampleFlagMaskValue = 3;
inline constexpr std::uint8_t kTriggerFlagsBase = 0x82;
inline constexpr std::uint8_t kTriggerFlagsFalling = 0x01;
inline constexpr std::int32_t kSpecialBaud2400 = -2400;
inline constexpr std::int32_t kPortNotAvailable = 2;  // baudOrError after a failed port open
inline constexpr std::uint16_t kTriggerSlotNotScanned = 255;
inline constexpr std::uint16_t kTriggerSlotNone = 256;
inline constexpr std::uint16_t kListDivisorZero = 0x8000;  // stands for divisor 0
inline constexpr std::uint16_t kRingSegmentSamples = 256;
inline constexpr std::uint16_t kMinRingSegments = 2;
inline constexpr std::uint8_t kPauseStatePaused = 0x04;
inline constexpr std::uint8_t kPauseStateRemoteEventStart = 64;
inline constexpr std::uint32_t kScanTablePlain = 0x8000;
inline constexpr std::uint32_t kScanTableDigitalInverted = 0x8001;

// --- Positions split over non-adjacent words ---------------------------------------------------
// A ring position: index in samples and the producer's wrap count at that index.
struct RingPosition {
  std::uint16_t index = 0;
  std::uint32_t wrap = 0;
  friend bool operator==(const RingPosition&, const RingPosition&) = default;
};

// Mark base: index 58, wrap low 60, wrap high 288.
RingPosition markBase(const AcquisitionControlBlock& cb);
void setMarkBase(AcquisitionControlBlock& cb, RingPosition position);
// Position of the last .KVE entry written: index 68, wrap low 62, wrap high 84.
RingPosition lastEntryPos(const AcquisitionControlBlock& cb);
void setLastEntryPos(AcquisitionControlBlock& cb, RingPosition position);
// Start of the current recording segment: index 86, wrap low 88, wrap high 286.
RingPosition segmentStart(const AcquisitionControlBlock& cb);
void setSegmentStart(AcquisitionControlBlock& cb, RingPosition position);

// The word at 138: commandByte in the low byte, deviceCode in the high byte (written as one at
// set-up: COM port - 1 and the device code letter).
std::uint16_t commandWord(const AcquisitionControlBlock& cb);
void setCommandWord(AcquisitionControlBlock& cb, std::uint16_t word);

// pretriggerSamples and posttriggerSamples as the one u32 of Triggered Storage.
std::uint32_t triggeredStorageSamples(const AcquisitionControlBlock& cb);
void setTriggeredStorageSamples(AcquisitionControlBlock& cb, std::uint32_t samples);

// Little-endian words inside the byte arrays: channelGroupMasks at 150 and 152, deviceInfo at 182.
std::uint16_t channelGroupWord(const AcquisitionControlBlock& cb, unsigned wordIndex);
void setChannelGroupWord(AcquisitionControlBlock& cb, unsigned wordIndex, std::uint16_t value);
// A module chain (device code 'd') keeps one enable mask per module from byte 150 on (bit k =
// channel k of the module), through the bytes up to deviceInfo: 32 modules.
inline constexpr unsigned kModuleEnableMasks = 32;
std::uint8_t moduleEnableMask(const AcquisitionControlBlock& cb, unsigned module);  // 0 past the last
void setModuleEnableMask(AcquisitionControlBlock& cb, unsigned module, std::uint8_t mask);
std::uint16_t unipolarScanPositions(const AcquisitionControlBlock& cb);  // word at 182
void setUnipolarScanPositions(AcquisitionControlBlock& cb, std::uint16_t bits);

// The description text: up to the first NUL, at most 15 bytes (never into pretriggerSamples).
std::string_view deviceDescriptionText(const AcquisitionControlBlock& cb);
// The recording path: up to the first NUL within its 260 bytes; empty = no file open.
std::string_view recordingPathText(const AcquisitionControlBlock& cb);
// Stores `path` NUL-terminated; false (field left unchanged) when it does not fit in 259 bytes.
bool setRecordingPath(AcquisitionControlBlock& cb, std::string_view path);

// Atomic views of the words that processes poll while others write them. The packed record lets
// no reference bind to its fields, so these take the field by offset; the block must lie at an
// address aligned to 4 (every mapping is page-aligned); a misaligned block aborts the process.
std::atomic_ref<std::uint8_t> atomicControlFlags(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint16_t> atomicWriteIndex(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint32_t> atomicWrapCount(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint32_t> atomicColumnsProduced(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint32_t> atomicGapCount(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint8_t> atomicCommandByte(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint8_t> atomicDeviceCode(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint16_t> atomicDiskWriterResult(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint16_t> atomicScreenBufferHandle(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint16_t> atomicWriterFileOpen(AcquisitionControlBlock& cb);
std::atomic_ref<std::uint16_t> atomicHeaderPatchState(AcquisitionControlBlock& cb);
// The aligned 32-bit word that holds writeIndex: it changes whenever the producer stores samples,
// so the ring's readers sleep on it (plat::WaitForSharedWordChange) and the producer wakes them.
std::uint32_t* producerWordOf(AcquisitionControlBlock& cb);
// The aligned count of the ring's readers asleep on the producer word: they count themselves in
// and out (plat::WaitForCountedWordChange), and the producer makes the wake-up system call only
// while it is not 0 (plat::WakeCountedWordWaiters).
std::uint32_t* ringWaitersOf(AcquisitionControlBlock& cb);

// The producer's position, its wrap count and write index taken so that they belong together:
// the two words are stored one after the other, and a reader held up between its two loads across
// a wrap would put the index of one ring with the count of another (a position a ring off). The
// wrap count is read again after the index until it stands still.
RingPosition producerPositionOf(AcquisitionControlBlock& cb);

// The control block at the start of a mapped disk buffer, and the ring after it.
AcquisitionControlBlock* controlBlockOf(void* diskBufferBase);
std::int16_t* ringOf(void* diskBufferBase);

// Whether listDivisor stands for a divisor of 0. The families told their divisor with the scan
// list (text, T0, 91x: `toldWithTheList`) always have one of 1 or more, and 0x8000 is for them
// the divisor 32768, which their rate set-up can choose; only for the others does it stand for 0.
inline bool ListDivisorStandsForZero(const AcquisitionControlBlock& cb, bool toldWithTheList) {
  return !toldWithTheList && cb.listDivisor == kListDivisorZero;
}

}  // namespace kx
