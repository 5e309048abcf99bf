// Exports that only set or read the instance's acquisition parameters: notification window,
// RMS and frequency windows, frequency trigger, acquisition methods, data mode, resolution
// mask, scan list, averaging, burst divisor.
#include <cstring>

#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/list_length_rule.h"

namespace kx::drv {

namespace {

constexpr size_t kScanEntryBytes = 16;
constexpr uint16_t kChannelWordFixedBits = 0xE000;

// Channel word of the scan list from one 16-byte entry: channel number (a number above 255
// reaches into the high byte), range code in bits 8-11, entry flag bit 0 in bit 12, bits 13-15
// set; channel 8 with flags keeps no range code (the digital channel).
uint16_t ChannelWord(const uint8_t* entry) {
  int16_t channel;
  std::memcpy(&channel, entry, sizeof channel);
  uint8_t flags = entry[2];
  uint8_t range = entry[4];
  uint16_t word = static_cast<uint16_t>(static_cast<uint16_t>(channel) | ((range & 0x0F) << 8) |
                                        ((flags & 1) << 12) | kChannelWordFixedBits);
  if (channel == 8 && flags != 0) word &= static_cast<uint16_t>(~0x0F00);
  return word;
}

uint32_t kx_msg_enable(uint32_t window, uint32_t msgId, uint32_t interval) {
  auto& block = Block();
  block.hWndApp = window;
  block.broadcastParam = window;
  block.msgId = msgId;
  block.msgInterval = interval;
  return msgId;
}
uint32_t gethWndApp() { return Block().hWndApp; }
uint32_t getMsgId() { return Block().msgId; }
uint32_t getMsgInterval() { return Block().msgInterval; }

int16_t SetRMSAvgSmp(int16_t n) { return Block().RMSAvgSmp = n; }
int16_t GetRMSAvgSmp() { return Block().RMSAvgSmp; }
int16_t SetF2VWinSmp(int16_t n) { return Block().F2VWinSmp = n; }
int16_t GetF2VWinSmp() { return Block().F2VWinSmp; }
int32_t SetF2VTrig(int32_t word) { return Block().F2VTrig = word; }
int32_t GetF2VTrig() { return Block().F2VTrig; }

void SetAcqMethod(uint8_t method, uint32_t index) {
  if (index < kAcqMethodCount) Block().acqMethods[index] = method;
}
uint8_t* GetAcqMethods() { return Block().acqMethods; }

uint32_t kx_get_data_mode() { return Block().dataMode; }

// The mask of the data bits in each sample word's first byte, as the last identification (or
// the port set-up) left it: the scan helpers decode the instrument's stream with it.
uint32_t GetResolutionMask() { return Block().ResolutionMask; }

int32_t kx_inlist(const uint8_t* entries) {
  if (!entries) return KX_INLIST_OUT_OF_RANGE;
  auto& block = Block();
  int16_t averaging;
  std::memcpy(&averaging, entries + 14, sizeof averaging);
  block.averagingCount = averaging;
  int32_t count = block.listLength;
  if (count < 0) count = 0;
  if (count > kChannelListWords) count = kChannelListWords;
  for (int32_t i = 0; i < count; ++i) block.channelList[i] = ChannelWord(entries + i * kScanEntryBytes);
  return KX_NO_ERROR;
}

int32_t kx_list_length(uint32_t n, uint32_t) {
  if (n > static_cast<uint32_t>(kMaxListLength)) return KX_LIST_LENGTH_ERROR;
  auto& block = Block();
  block.listLength = static_cast<int32_t>(n);
  ApplyListLengthRule(block, n);
  return KX_NO_ERROR;
}

uint32_t getnumavg() { return static_cast<uint32_t>(Block().averagingCount + 1); }

int32_t kx_burst_rate(uint32_t divisor) {
  auto& block = Block();
  if (!block.deviceOpen) return KX_DEVICE_NOT_OPENED;
  block.burstDivisor = static_cast<int32_t>(divisor);
  return KX_NO_ERROR;
}

int32_t kx_trigger_status() { return 0; }
int32_t kx_outlist(const void*) { return 0; }

KX_DRIVER_EXPORT(kx_msg_enable, 12)
KX_DRIVER_EXPORT(gethWndApp, 0)
KX_DRIVER_EXPORT(getMsgId, 0)
KX_DRIVER_EXPORT(getMsgInterval, 0)
KX_DRIVER_EXPORT(SetRMSAvgSmp, 4)
KX_DRIVER_EXPORT(GetRMSAvgSmp, 0)
KX_DRIVER_EXPORT(SetF2VWinSmp, 4)
KX_DRIVER_EXPORT(GetF2VWinSmp, 0)
KX_DRIVER_EXPORT(SetF2VTrig, 4)
KX_DRIVER_EXPORT(GetF2VTrig, 0)
KX_DRIVER_EXPORT(SetAcqMethod, 8)
KX_DRIVER_EXPORT(GetAcqMethods, 0)
KX_DRIVER_EXPORT(kx_get_data_mode, 0)
KX_DRIVER_EXPORT(GetResolutionMask, 0)
KX_DRIVER_EXPORT(kx_inlist, 4)
KX_DRIVER_EXPORT(kx_list_length, 8)
KX_DRIVER_EXPORT(getnumavg, 0)
KX_DRIVER_EXPORT(kx_burst_rate, 4)
KX_DRIVER_EXPORT(kx_trigger_status, 0)
KX_DRIVER_EXPORT(kx_outlist, 4)

}  // namespace
}  // namespace kx::drv
