// Scans counted over the disk buffer's ring, as the producer counts them for its marks.
#pragma once

#include <cstdint>

#include "common/control_block.h"

namespace kx {

// Whole scans from one ring position to a later one (0 when the later one lies before).
std::uint32_t ScansBetween(const RingPosition& from, const RingPosition& to, std::uint32_t ringSamples,
                           std::uint32_t scanChannels);

// Scans the producer has stored for the recording's file so far, counted as it counts its marks:
// the closed segments (fileScanBase) and the scans from the mark base to the ring's write
// position. The disk writer may not have written them all yet.
std::uint64_t ScansStoredForFile(const AcquisitionControlBlock& cb);

}  // namespace kx
