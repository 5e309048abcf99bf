// The serial build's fields of kx_info (the COM port, the calibration mode byte) and its
// kx_info32 layout.
#include <cstring>

#include "driver/link/info_layout.h"

namespace kx::link {

void FillBuildInfo(const drv::SharedDriverBlock& b, KxInfoRecord& r) {
  // A passive open stores the port negated.
  r.comPort = b.portNumber < 0 ? static_cast<int16_t>((-b.portNumber) & 0xFF) : b.portNumber;
  r.calibrationModeByte = b.calibrationModeByte;
}

// The record grows to 112 bytes: the texts move from 26 to 28 and the u16 values at 16 and 24
// widen to u32.
void WidenInfoRecord(uint8_t* record) {
  std::memmove(record + 28, record + 26, 84);
  uint16_t at24, at16;
  std::memcpy(&at24, record + 24, 2);
  std::memcpy(&at16, record + 16, 2);
  uint32_t wide24 = at24, wide16 = at16;
  std::memcpy(record + 24, &wide24, 4);
  std::memcpy(record + 16, &wide16, 4);
}

}  // namespace kx::link
