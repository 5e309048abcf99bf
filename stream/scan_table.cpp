// Masks or zeroes the scan table at the start of a run of the stream families.
#include "stream/scan_table.h"

#include <algorithm>

namespace kx::stream {

void PrepareScanTable(ControlBlock& control, uint32_t entries) {
  entries = std::min<uint32_t>(entries, kScanTableEntries);
  const bool zero = control.zeroScanTable != 0;
  const uint16_t mask = control.sampleFlagMask;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t entry = control.scanTable[i];
    uint16_t first = zero ? 0 : static_cast<uint16_t>(entry);
    uint16_t second = zero ? 0 : static_cast<uint16_t>(entry >> 16);
    if (!zero) {
      first &= mask;
      if ((first & 1) == 0) first |= 0x8000;
      second |= static_cast<uint16_t>(~mask);
      if ((second & 1) == 0) second &= 0x7FFF;
    }
    control.scanTable[i] = first | (uint32_t{second} << 16);
  }
}

}  // namespace kx::stream
