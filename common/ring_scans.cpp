// Scans counted over the disk buffer's ring (see ring_scans.h).
#include "common/ring_scans.h"

namespace kx {

// Measures the distance between two ring positions in samples and divides it into whole scans;
// ScansStoredForFile adds that distance to the closed segments' count.
std::uint32_t ScansBetween(const RingPosition& from, const RingPosition& to, std::uint32_t ringSamples,
                           std::uint32_t scanChannels) {
  if (scanChannels == 0) return 0;
  std::int64_t wraps = std::int64_t{to.wrap} - std::int64_t{from.wrap};
  std::int64_t indexDiff = std::int64_t{to.index} - std::int64_t{from.index};
  // Borrows one wrap: with 100 ring samples, wrap 1 index 90 to wrap 2 index 10 is 20 samples.
  if (indexDiff < 0) {
    --wraps;
    indexDiff += ringSamples;
  }
  const std::int64_t samples = wraps * ringSamples + indexDiff;
  if (samples <= 0) return 0;
  return static_cast<std::uint32_t>(samples / scanChannels);
}

std::uint64_t ScansStoredForFile(const AcquisitionControlBlock& cb) {
  const RingPosition here{cb.writeIndex, cb.wrapCount};
  return std::uint64_t{cb.fileScanBase} + ScansBetween(markBase(cb), here, cb.ringSamples, cb.scanChannels);
}

}  // namespace kx
