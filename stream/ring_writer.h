// Writes one stored scan into the disk buffer's sample ring at writeIndex: the index wraps at
// ringSamples (wrapCount counts the wraps) and the scan is cut where it would reach armIndex,
// the reader's position: such a scan is not stored and gapCount counts it. A wrap that meets an
// armIndex of 0 drops the scan without a count. The calculated-channel hook sees the scan's
// samples contiguous: in the ring, or before the store when the scan wraps.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "stream/control_state.h"

namespace kx::stream {

using CalcChanHook = std::function<void(int16_t* scan, uint32_t count)>;

// true when the scan was stored and writeIndex and wrapCount advanced.
bool WriteScan(ControlBlock& control, int16_t* ring, std::span<int16_t> samples,
               const CalcChanHook& calcChan);

}  // namespace kx::stream
