// The stand-in plug-in board.
#include "helpers/dac_output/standin_board.h"

namespace kx::dacout {

std::uint32_t StandinBoard::Port(std::uint32_t offset) const {
  // Remapping moves bits 6 to 11 up by four and keeps the low six: offset 0xB02 becomes 0xB002.
  if (remapped_) offset = ((offset & 0xFC0) << 4) | (offset & 0x3F);
  return base_ + offset;
}

std::uint16_t StandinBoard::In16(std::uint32_t port) {
  if (port == Port(0xB00)) {
    // With busyReads at 3, three reads after a command give 0 and the fourth gives kCommandDone.
    if (busyLeft_ == 0) return kCommandDone;
    if (busyLeft_ != ~0u) --busyLeft_;
    return 0;
  }
  if (port == Port(0xB02)) return data_;
  return 0xFFFF;  // nothing answers there
}

void StandinBoard::Out16(std::uint32_t port, std::uint16_t value) {
  if (port == Port(0xB02)) {
    data_ = value;
    return;
  }
  if (port != Port(0xB00)) return;
  // Divisor and prescaler take the last data word, so it must be written before the command.
  switch (value) {
    case kBoardDivisor: divisor_ = data_; break;
    case kBoardPrescaler: prescaler_ = data_; break;
    case kBoardStop: outputOn_ = false; break;
    case kBoardStart: outputOn_ = true; break;
    default: break;
  }
  ++commandsDone_;
  busyLeft_ = busyReads;
}

}  // namespace kx::dacout
