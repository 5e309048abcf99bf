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

// Whether WriteScan would store a scan of n samples now (the ring has room up to armIndex).
bool ScanFits(const ControlBlock& control, const int16_t* ring, uint32_t n);

// Samples the ring can store from writeIndex on, in scans one after another, before one would
// reach armIndex (the reader's position; an armIndex at writeIndex leaves the whole ring but a
// sample). UINT32_MAX when the ring's fields are out of range (nothing is stored then).
uint32_t RoomSamples(const ControlBlock& control);

// Where a scan of n samples (n > 0) can be built in place: at writeIndex, when it ends before
// the ring's end and does not reach armIndex. Null otherwise: the scan is built aside and
// WriteScan decides. A scan built in place is stored by CommitInPlace.
inline int16_t* InPlaceSlot(const ControlBlock& control, int16_t* ring, uint32_t n) {
  const uint32_t ringSamples = control.ringSamples;
  const uint32_t first = control.writeIndex;
  const uint32_t arm = control.armIndex;
  if (ring == nullptr || ringSamples > DISK_RING_SAMPLES || first + n >= ringSamples ||
      (arm > first && arm <= first + n)) {
    return nullptr;
  }
  return ring + first;
}

// Stores the n samples built at InPlaceSlot: the same as WriteScan of a scan in one piece.
inline void CommitInPlace(ControlBlock& control, int16_t* slot, uint32_t n,
                          const CalcChanHook& calcChan) {
  if (calcChan) calcChan(slot, n);
  control.writeIndex = static_cast<uint16_t>(control.writeIndex + n);
}

}  // namespace kx::stream
