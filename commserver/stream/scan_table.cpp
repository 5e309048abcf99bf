// Masks or zeroes the scan table at the start of a run of the stream families.
#include "commserver/stream/scan_table.h"

#include <algorithm>

namespace kx::stream {

void PrepareScanTable(ControlView control, uint32_t entries) {
  entries = std::min<uint32_t>(entries, cb::kMaxScanTableEntries);
  const bool zero = control.u16(cb::kZeroScanTable) != 0;
  const uint16_t mask = control.sampleFlagMask();
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = cb::kScanTable + 4 * i;
    uint16_t first = zero ? 0 : control.u16(at);
    uint16_t second = zero ? 0 : control.u16(at + 2);
    if (!zero) {
      first &= mask;
      if ((first & 1) == 0) first |= 0x8000;
      second |= static_cast<uint16_t>(~mask);
      if ((second & 1) == 0) second &= 0x7FFF;
    }
    control.setU16(at, first);
    control.setU16(at + 2, second);
  }
}

}  // namespace kx::stream
