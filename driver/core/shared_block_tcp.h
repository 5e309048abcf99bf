// Shared block of the TCP build: one per library file, seen by every process that loads that
// file. Same fields in the same order as the serial build up to acqMethods, except that the scan
// helper's process id follows openerProcessId and there are no comm semaphores; then a socket
// section takes the place of the serial port fields. Only this library reads it, through its
// exports. Explicit padding gives every field its natural alignment (no hidden padding), so
// the shared words can be updated atomically in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/core/shared_block_common.h"

namespace kx::drv {

struct SharedDriverBlock {
  int32_t attachCount;
  int32_t processIds[kProcessSlots];        // 0 first attacher, 1 scan helper, 2 compressor, 3 disk writer
  char circularMutexName[64];
  char modulePath[kPathSize];
  char tempFolder[kPathSize];
  char systemPath[264];
  char moduleFolder[kPathSize];
  char moduleFileName[kPathSize];
  int32_t loadedFromTemp;
  int32_t tempFolderLength;
  int32_t openerProcessId;
  int32_t scanHelperProcessId;              // copy of process-table slot 1
  uint32_t helperAffinityMask;
  HANDLE32 kivrelSemHandle;
  HANDLE32 kivrelMutexHandle;
  HANDLE32 cmprSem1Handle;
  HANDLE32 cmprSem2Handle;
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
  // Socket section.
  int32_t defaultTcpPort;
  int32_t openingHandle;                    // socket of the opening process, -1 when none
  uint8_t socketTransfer[372];              // what carries the socket to the scan helper
  int32_t dupError;
  uint32_t dataMode;
  uint8_t peerAddress[16];                  // IPv4 socket address, family 2
  int32_t noDelay;
  uint32_t beginTickCount;
  int32_t rcvSize;
  int32_t sendLogIndex;
  uint8_t sendLog[1024];
  // Common fields again.
  uint16_t inputBufferInUse;
  uint16_t outputBufferInUse;
  int32_t inputScanActive;
  int32_t outputScanActive;
  uint32_t systemAffinityMask;
  int32_t burstDivisor;
  uint16_t pad1;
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
  int32_t deviceFamily[8];
  uint8_t ResolutionMask;
  uint8_t codeLetter;
  uint8_t secondLetter;
  uint8_t pad2;
  uint8_t commandScratch[36];
  int32_t averagingCount;
  uint8_t unlockConstant[4];
  int32_t fClockWord;
  int32_t sdkVersion;
  int32_t winsockStarted;
  uint16_t ThreshSec[2];
  int32_t echoWait;
  uint8_t stopCommand[4];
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
  int32_t restarting;                       // RestartDevice runs and has not brought the link back
  int32_t pad7;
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
inline constexpr uint32_t kHeaderGap = 110;

// The initial values that only this layout has.
inline void InitialiseLayoutFields(SharedDriverBlock& block) {
  block.defaultTcpPort = 10001;
  block.openingHandle = -1;
  block.dataMode = 4;
  block.peerAddress[0] = 2;                 // address family, little-endian u16
  block.noDelay = 1;
  block.rcvSize = 0x8000;
  block.ResolutionMask = 0xF8;
  block.ThreshSec[0] = 30;
  block.ThreshSec[1] = 30;
  block.echoWait = 2000;
  static const uint8_t kStop[4] = {0, 'T', '0', 0};
  std::memcpy(block.stopCommand, kStop, sizeof kStop);
}

// The ring of kx_copy_buffer and the cursors: the disk buffer while an application scan runs on
// a device whose inputs take part, else the input buffer.
inline bool DiskBufferIsTheRing(const SharedDriverBlock& block) {
  return block.appScanActive != 0 && (block.boardCapabilities & 0xFF) > 7;
}

// The TCP layout keeps a copy of slot 1.
inline void RecordScanHelperProcess(SharedDriverBlock& block, int32_t pid) {
  block.scanHelperProcessId = pid;
}

}  // namespace kx::drv
