// The channel scan table of the control block: one u32 per channel made of two u16 halves,
// masked for the run with the sample flag mask.
#pragma once

#include <cstdint>

#include "stream/control_state.h"

namespace kx::stream {

void PrepareScanTable(ControlBlock& control, uint32_t entries);

}  // namespace kx::stream
