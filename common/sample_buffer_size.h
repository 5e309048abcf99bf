// Sizes of the driver library's input and output buffers as its shared block keeps them: a
// 16-bit sample count in which 0xFFFF stands for the largest buffer, 65536 samples. The
// producer (the scan helper) and the readers (copies, reader cursors) wrap at the same size.
//
//   samples asked   stored     ring size (never more than the buffer's mapping holds)
//   64              0x0040     64
//   65536           0xFFFF     65536
//   65535           0xFFFF     65535 (the mapping holds 65535 samples)
#pragma once

#include <cstdint>

namespace kx {

inline constexpr std::uint32_t kLargestSampleBuffer = 65536;

constexpr std::uint16_t StoredBufferSamples(std::uint32_t samples) {
  return static_cast<std::uint16_t>(samples >= 0xFFFF ? 0xFFFF : samples);
}

// The ring size of a buffer with the stored count, whose mapping holds samplesInView samples.
constexpr std::uint32_t BufferRingSamples(std::uint16_t stored, std::uint32_t samplesInView) {
  const std::uint32_t samples = stored == 0xFFFF ? kLargestSampleBuffer : stored;
  return samples < samplesInView ? samples : samplesInView;
}

}  // namespace kx
