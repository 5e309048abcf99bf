// The channel scan table of the control block: one u32 per channel made of two u16 halves,
// masked for the run with the sample flag mask.
#pragma once

#include <cstdint>

#include "commserver/stream/control_fields.h"

namespace kx::stream {

void PrepareScanTable(ControlView control, uint32_t entries);

}  // namespace kx::stream
