// Sizes the program writes into the disk buffer's control block: the ring in use, its segments
// and their start samples, the block size of the screen buffer, and the compression code.
//
//   ringSamples      31494; for device codes 'Z' and 'F' rounded down to whole scans
//                    (7 channels: 4499 scans, 31493 samples)
//   ringSegments     ringSamples / 256, at least 2 (31494 samples: 123 segments)
//   segmentStarts[k] ((s x k) / n) x channels for k = 0 .. n, s = whole scans in the ring
//   compressionCode  compression / skip factor - 1, the compression first rounded to the
//                    multiple of the skip factor nearest to it (halves up, at most 65536)
#pragma once

#include <cstdint>

#include "acquisition/device/device_state.h"
#include "common/control_block.h"

namespace kx::acq {

inline constexpr std::uint32_t kMaxCompression = 65536;
inline constexpr std::uint32_t kBlockSamplesLimit = 16383;

std::uint16_t RingSamplesFor(std::uint8_t workingLetter, std::uint32_t scanChannels);
std::uint16_t RingSegmentsFor(std::uint16_t ringSamples);
// Writes ringSegments + 1 entries of segmentStarts (at most the array's 257).
void FillSegmentStarts(AcquisitionControlBlock& cb, std::uint16_t ringSamples,
                       std::uint32_t scanChannels, std::uint16_t ringSegments);

std::uint32_t RoundCompressionToSkip(std::uint32_t compression, std::uint32_t skipFactor);
std::uint16_t CompressionCodeFor(std::uint32_t compression, std::uint32_t skipFactor);

// Samples of one block for the disk buffer's provisional screen-ring size, from the device and
// the screen width in pixels.
std::uint32_t BlockSamplesFor(const DeviceState& device, std::uint32_t screenWidth);

}  // namespace kx::acq
