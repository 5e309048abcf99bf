// What each build adds to the shared kx_info: the port field and the calibration mode byte,
// which only the serial layout carries, and the conversion of kx_info32, which differs between
// the builds. Each build defines these once in its own folder.
#pragma once

#include <cstdint>

#include "common/info_record.h"
#include "driver/core/build_variant.h"

namespace kx::link {

// The build's own fields of the record (offset 0 the port, 101 the calibration mode byte).
void FillBuildInfo(const drv::SharedDriverBlock& b, KxInfoRecord& r);
// kx_info32: re-lays the filled record for callers with 32-bit-aligned fields.
void WidenInfoRecord(uint8_t* record);

}  // namespace kx::link
