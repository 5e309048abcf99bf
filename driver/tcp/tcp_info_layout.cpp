// The TCP build's fields of kx_info (no COM port; its layout has no calibration mode byte) and
// its kx_info32 layout.
#include <cstring>

#include "driver/link/info_layout.h"

namespace kx::link {

void FillBuildInfo(const drv::SharedDriverBlock&, KxInfoRecord& r) { r.comPort = 0; }

// The texts move from 22 to 28 and the buffer fields are re-laid as u32 values.
void WidenInfoRecord(uint8_t* record) {
  uint32_t address, old16;
  uint16_t size, old20;
  std::memcpy(&address, record + 10, 4);
  std::memcpy(&size, record + 14, 2);
  std::memcpy(&old16, record + 16, 4);
  std::memcpy(&old20, record + 20, 2);
  std::memmove(record + 28, record + 22, 82);
  uint32_t wideSize = size, wide20 = old20;
  std::memcpy(record + 12, &address, 4);
  std::memcpy(record + 16, &wideSize, 4);
  std::memcpy(record + 20, &old16, 4);
  std::memcpy(record + 24, &wide20, 4);
}

}  // namespace kx::link
