// The Modbus ASCII family inside the stream decoder: the parser's events become gaps, sample
// flags and stored scans; a scan walks the modules (one enable mask each) and linearises every
// enabled channel.
#include <algorithm>

#include "stream/modbus_control.h"
#include "stream/stream_decoder.h"

namespace kx::stream {

void StreamDecoder::modbusByte(uint8_t b) {
  const uint8_t event = modbus_.parse(b);
  if (event == kModbusNone) return;
  const bool flagBit = (control_->sampleFlagMask & 2) != 0;
  if ((event & kModbusSequenceSkip) && stickyFlags_ == 0 && control_->columnsProduced != 0) {
    countGap();
    if (flagBit) stickyFlags_ |= 2;
  }
  if (event & kModbusError) {
    if (flagBit && stickyFlags_ == 0) stickyFlags_ |= 2;
    frameCount_ = 0;
  }
  if (event & kModbusFrameAccepted) {
    framesSeen_ = true;
    takeRestart();
    ++frameNumber_;
    if (averagingPeriodDone()) storeScan();
  }
}

uint32_t StreamDecoder::modbusScan(std::span<int16_t> scan, uint16_t mask, uint16_t flags) {
  uint32_t count = 0;
  const uint32_t wanted = std::min<uint32_t>(control_->scanChannels, scan.size());
  const uint32_t modules = modbus_.range().count;
  for (uint32_t m = 0; m < modules && count < wanted; ++m) {
    const uint8_t enabled = ModbusEnableMask(*control_, m);
    uint32_t i = 0;
    for (uint32_t k = 0; k < 8 && count < wanted; ++k) {
      if (((enabled >> k) & 1) == 0) continue;
      const int32_t out = modbus_.channelOutput(m, i++, ModbusChannelType(*control_, m, k) & 0x0F);
      const auto value = static_cast<int16_t>(static_cast<uint16_t>(out) << 1);
      modbus_.rememberOutput(count, value);
      scan[count++] = static_cast<int16_t>((static_cast<uint16_t>(value) & ~mask) | flags);
    }
  }
  return count;
}

}  // namespace kx::stream
