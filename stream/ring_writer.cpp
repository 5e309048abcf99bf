// The ring write of a stored scan: where it ends, whether it reaches armIndex, and the copy.
#include "stream/ring_writer.h"

#include <algorithm>
#include <cstring>

namespace kx::stream {
namespace {

struct Advance {
  bool stored = false;
  bool gap = false;      // cut at armIndex: counted
  bool wrapped = false;  // the scan runs past the ring's end (in two pieces)
  uint32_t index = 0;    // writeIndex after the scan
  uint32_t wraps = 0;    // wrapCount after the scan
};

// Sample by sample, for a scan at least as long as the ring.
Advance AdvanceBySample(uint32_t index, uint32_t wraps, uint32_t n, uint32_t ringSamples,
                        uint32_t arm) {
  Advance a;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t next = index + 1;
    if (next == ringSamples) {
      if (arm == 0) return a;  // the wrap meets an armIndex of 0: no gap counted
      next = 0;
      ++wraps;
      a.wrapped = a.wrapped || i + 1 < n;
    }
    if (next == arm) {
      a.gap = true;
      return a;
    }
    index = next;
  }
  a.stored = true;
  a.index = index;
  a.wraps = wraps;
  return a;
}

// The same for a scan shorter than the ring: the indices it passes are first + 1 .. first + n,
// the part beyond ringSamples after the wrap to 0.
Advance AdvanceShortScan(uint32_t first, uint32_t wraps, uint32_t n, uint32_t ringSamples,
                         uint32_t arm) {
  Advance a;
  const uint32_t end = first + n;
  if (end < ringSamples) {
    if (arm > first && arm <= end) {
      a.gap = true;
      return a;
    }
    a.index = end;
    a.wraps = wraps;
  } else {
    if (arm > first && arm < ringSamples) {
      a.gap = true;
      return a;
    }
    if (arm == 0) return a;
    if (arm <= end - ringSamples) {
      a.gap = true;
      return a;
    }
    a.index = end - ringSamples;
    a.wraps = wraps + 1;
    a.wrapped = end > ringSamples;
  }
  a.stored = true;
  return a;
}

// Where a scan of n samples would end; indices from shared memory are checked before they
// address the ring (not stored when they are out of it).
Advance Plan(const ControlBlock& control, const int16_t* ring, uint32_t n) {
  const uint32_t ringSamples = control.ringSamples;
  const uint32_t first = control.writeIndex;
  if (ring == nullptr || ringSamples == 0 || ringSamples > DISK_RING_SAMPLES ||
      first >= ringSamples) {
    return {};
  }
  const uint32_t arm = control.armIndex;
  return n < ringSamples ? AdvanceShortScan(first, control.wrapCount, n, ringSamples, arm)
                         : AdvanceBySample(first, control.wrapCount, n, ringSamples, arm);
}

}  // namespace

bool ScanFits(const ControlBlock& control, const int16_t* ring, uint32_t n) {
  return Plan(control, ring, n).stored;
}

uint32_t RoomSamples(const ControlBlock& control) {
  const uint32_t ringSamples = control.ringSamples;
  const uint32_t first = control.writeIndex;
  const uint32_t arm = control.armIndex;
  if (ringSamples == 0 || ringSamples > DISK_RING_SAMPLES || first >= ringSamples) return UINT32_MAX;
  if (arm >= ringSamples) return ringSamples - 1;  // never met
  const uint32_t ahead = (arm + ringSamples - first) % ringSamples;
  return (ahead == 0 ? ringSamples : ahead) - 1;
}

bool WriteScan(ControlBlock& control, int16_t* ring, std::span<int16_t> samples,
               const CalcChanHook& calcChan) {
  const uint32_t ringSamples = control.ringSamples;
  const uint32_t first = control.writeIndex;
  const auto n = static_cast<uint32_t>(samples.size());
  const Advance a = Plan(control, ring, n);
  if (a.gap) ++control.gapCount;
  if (!a.stored) return false;
  // The scan fits: store it, let the calculated-channel library see it contiguous.
  if (!a.wrapped) {  // one piece: the common case, a single copy
    std::memcpy(ring + first, samples.data(), size_t{n} * sizeof(int16_t));
    if (calcChan) calcChan(ring + first, n);
  } else {  // two pieces, the second from the ring's start
    if (calcChan) calcChan(samples.data(), n);
    const size_t head = std::min<size_t>(n, ringSamples - first);
    std::memcpy(ring + first, samples.data(), head * sizeof(int16_t));
    std::memcpy(ring, samples.data() + head, (n - head) * sizeof(int16_t));
  }
  control.wrapCount = a.wraps;
  control.writeIndex = static_cast<uint16_t>(a.index);
  return true;
}

}  // namespace kx::stream
