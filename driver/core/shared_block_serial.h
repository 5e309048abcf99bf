// Shared block of the serial build: one per library file, seen by every process that loads
// that file (the acquisition program, the serial acquisition server, helpers and add-ons).
// Only this library reads it, always through its exports; the layout keeps the fields in the
// order the instance has always had, with explicit padding so every 32-bit word that several
// processes update is naturally aligned. Views and descriptors are never stored here: handle
// fields hold 32-bit platform ids valid in every process of the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/core/shared_block_common.h"

namespace kx::drv {

struct SharedDriverBlock {
  int32_t attachCount;
  int32_t processIds[kProcessSlots];        // 0 first attacher, 1 server/scan helper, 2 compressor, 3 disk writer
  char circularMutexName[64];
  char modulePath[kPathSize];
  char tempFolder[kPathSize];
  char systemPath[264];
  char moduleFolder[kPathSize];
  char moduleFileName[kPathSize];
  int32_t loadedFromTemp;
  int32_t tempFolderLength;
  int32_t openerProcessId;
  uint32_t helperAffinityMask;
  HANDLE32 kivrelSemHandle;
  HANDLE32 kivrelMutexHandle;
  HANDLE32 cmprSem1Handle;
  HANDLE32 cmprSem2Handle;
  HANDLE32 commSem1Handle;
  HANDLE32 commSem2Handle;
  HANDLE32 devSem1Handle;
  HANDLE32 devSem2Handle;
  uint32_t diskWriterThreadId;
  char diskBufferName[12];
  uint16_t inputBufferSamples;
  uint16_t outputBufferSamples;
  uint32_t hWndApp;
  uint32_t broadcastParam;
  uint32_t msgId;
  uint32_t msgInterval;
  int16_t RMSAvgSmp;
  int16_t F2VWinSmp;
  int32_t F2VTrig;
  uint8_t acqMethods[kAcqMethodCount];
  int16_t scanningState;
  uint16_t pad0;
  uint32_t appScanActive;
  uint16_t inputBufferInUse;
  uint16_t outputBufferInUse;
  int32_t inputScanActive;
  int32_t outputScanActive;
  int32_t openingHandle;                    // port of the process openerProcessId, -1 when none
  uint32_t dataMode;
  int32_t sendLogIndex;
  uint8_t sendLog[1024];
  int16_t portNumber;                       // COM port of the open (0 = 256), negative when passive
  uint16_t pad1;
  uint32_t systemAffinityMask;
  int32_t burstDivisor;
  uint8_t calibrationModeByte;
  uint8_t pad2;
  uint16_t boardCapabilities;
  int32_t deviceOpen;
  char inputBufferName[12];
  char outputBufferName[12];
  char devSem1Name[16];
  char devSem2Name[16];
  char circularMutexTemplate[16];
  int32_t listLength;
  uint16_t channelList[kChannelListWords];
  uint8_t calibrationBuffer[164];
  uint8_t receiveScratch[492];
  char firmwareVersion[4];
  char boardId[4];
  int32_t portStateValid;
  int32_t portStateOk;
  int32_t deviceFamily[8];
  uint8_t ResolutionMask;
  uint8_t pad3[3];
  uint8_t dcb[28];
  uint8_t savedDcb[28];
  uint8_t codeLetter;
  uint8_t secondLetter;
  uint8_t pad4[2];
  int32_t baudRate;
  uint8_t commandScratch[36];
  uint32_t modemStatus;
  int32_t averagingCount;
  uint8_t unlockConstant[4];
  int32_t fClockWord;
  uint16_t rawBaudRates[4];
  int32_t BAUD_TABLE[9];
  int32_t sdkVersion;
  uint32_t inputViewUnused;                 // views are per process (see DriverProcess)
  uint32_t outputViewUnused;
  HANDLE32 inputMapping;                    // id of kxInpBuf while it exists, else 0
  HANDLE32 outputMapping;
  uint16_t inputFillIndex;
  uint16_t pad5;
  uint32_t inputWrapCount;
  uint16_t outputIndex;
  uint8_t rateMultiplier;
  uint8_t resetCommand[4];
  uint8_t pad6;
  int32_t digitalHighMask;
  double achievedRate;
  uint32_t rateDivisor;
  uint32_t rateMultiplierOut;
  uint32_t samplesPerScanUnit;
  int32_t headerPublished;
  uint32_t updateMsgId;
  uint32_t exitMsgId;
  uint8_t PublishedHeader[kPublishedHeaderCapacity];
  uint32_t publishedLength;                 // fixed by the first publication
  int32_t changedBits;                      // low 16 bits used
  char dialogTexts[kDialogTextSlots][kDialogTextSize];
  double lastMaximumRate;
  uint32_t rateMultiplierPair;
  // Added here: what the readers and the take-over need beyond the original fields.
  uint32_t lastPublishedLength;             // length of the most recent publication
  uint64_t processStartTimes[kProcessSlots];  // identity of each processIds entry (0 = unknown)
  int32_t helperAnswersDue;                 // wake-ups of the scan helper not answered yet
  int32_t scanHelperWoken;                  // kx_start_scan woke the helper: kx_stop_scan waits
};

static_assert(offsetof(SharedDriverBlock, processIds) == 4);
static_assert(offsetof(SharedDriverBlock, helperAffinityMask) % 4 == 0);
static_assert(offsetof(SharedDriverBlock, appScanActive) % 4 == 0);
static_assert(offsetof(SharedDriverBlock, inputWrapCount) % 4 == 0);
static_assert(offsetof(SharedDriverBlock, inputFillIndex) % 2 == 0);
static_assert(offsetof(SharedDriverBlock, achievedRate) % 8 == 0);
static_assert(offsetof(SharedDriverBlock, headerPublished) % 4 == 0);
static_assert(offsetof(SharedDriverBlock, changedBits) % 4 == 0);
static_assert(offsetof(SharedDriverBlock, processStartTimes) % 8 == 0);
static_assert(sizeof(SharedDriverBlock) % 8 == 0);

// Offset of the two bytes that kx_copy_header32's callers keep in their layout.
inline constexpr uint32_t kHeaderGap = 116;

// The initial values that only this layout has.
inline void InitialiseLayoutFields(SharedDriverBlock& block) {
  block.openingHandle = -1;
  block.ResolutionMask = 0xF8;
  static const uint16_t kRawBaudRates[4] = {9600, 4800, 2400, 0};
  std::memcpy(block.rawBaudRates, kRawBaudRates, sizeof kRawBaudRates);
  static const int32_t kBaudTable[9] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  std::memcpy(block.BAUD_TABLE, kBaudTable, sizeof kBaudTable);
}

// The ring of kx_copy_buffer and the cursors: the disk buffer when the device was opened
// passively (the acquisition program and its server run the scan), else the input buffer.
inline bool DiskBufferIsTheRing(const SharedDriverBlock& block) { return block.portNumber < 0; }

// Slot 1 holds the serial acquisition server or the scan helper.
inline void RecordScanHelperProcess(SharedDriverBlock&, int32_t) {}

}  // namespace kx::drv
