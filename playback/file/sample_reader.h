// The sample block reader: one block of the data file at a time into one half of the 64 KB
// SampleBlockBuffer (half 0 for the stepper and every single-sample reader, half 1 for
// analog-output playback), blocks aligned to the block size (32768 bytes, or 512 when parameter
// byte 791 asks for small blocks) as absolute file offsets, so the first block also holds the
// header. Packed files are read through their rebuilt full-rate view (playback/file/packed_reader.h).
#pragma once

#include <cstdint>
#include <vector>

#include "playback/file/open_file_state.h"

namespace kx::pb {

inline constexpr std::int64_t kBlockEmpty = -0x8000;
inline constexpr std::uint32_t kLargeBlockBytes = 32768;
inline constexpr std::uint32_t kSmallBlockBytes = 512;
inline constexpr std::uint32_t kSampleBufferBytes = 2 * kLargeBlockBytes;

struct SampleBlockBuffer {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kSampleBufferBytes, 0);
  std::int64_t blockStart[2] = {kBlockEmpty, kBlockEmpty};
  std::uint32_t blockSize = kLargeBlockBytes;

  // Block size from parameter byte 791 (nonzero: 512-byte blocks).
  void setSmallBlocks(bool small) { blockSize = small ? kSmallBlockBytes : kLargeBlockBytes; invalidate(); }
  void invalidate() { blockStart[0] = blockStart[1] = kBlockEmpty; }
  const std::uint8_t* half(int h) const { return bytes.data() + (h ? kLargeBlockBytes : 0); }
  std::uint8_t* half(int h) { return bytes.data() + (h ? kLargeBlockBytes : 0); }
};

// Loads the block holding sample word `readerSample` into half 0 (half == 0) or 1: the bytes
// read, or -1 after the data-block error was reported (a short read is not an error where the
// missing part lies beyond endOfData).
std::int64_t ReadSampleBlock(OpenFileState& state, SampleBlockBuffer& buffer, std::int64_t readerSample, int half);

// The sample word at index i (scan x N + channel) of the data, read through half 0. The caller
// keeps i inside the data (0 <= i < total sample words).
inline std::int16_t SampleWordAt(OpenFileState& state, SampleBlockBuffer& buffer, std::int64_t i) {
  const std::int64_t at = static_cast<std::int64_t>(state.dataStart) + 2 * i;
  std::int64_t inBlock = at - buffer.blockStart[0];
  if (buffer.blockStart[0] == kBlockEmpty || inBlock < 0 || inBlock >= static_cast<std::int64_t>(buffer.blockSize)) {
    ReadSampleBlock(state, buffer, i, 0);
    inBlock = at - buffer.blockStart[0];
  }
  const std::uint8_t* p = buffer.half(0) + inBlock;
  return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

}  // namespace kx::pb
