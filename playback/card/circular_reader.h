// Logical order of a complete circular card recording (state 0xC0): the oldest scan is stored at
// writePosition, so logical scan k is physical scan (k + writePosition) mod S. Every logical file
// offset maps to a physical one, and a sample block is assembled from up to three physical
// pieces: the header bytes of the file's first block, the data from the mapped offset up to the
// physical end of the data, and the rest from the data's physical start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/file/open_file_state.h"

namespace kx::pb::card {

// The physical offset of logical offset x (unchanged unless the recording state is 0xC0).
std::uint64_t MapCircularOffset(const OpenFileState& state, std::uint64_t x);

// The sample word of a 0xC0 card recording that shows the word stored at sample word `stored`
// of the data in storage order (the order a recording shows before it is complete circular);
// `stored` itself for any other file.
std::int64_t CircularSampleOf(const OpenFileState& state, std::int64_t stored);

// Reads the block of `size` bytes that starts at logical offset `start` of a 0xC0 recording into
// `out`: the bytes read, or -1 after the data-block error was reported (a short read is not an
// error where the position reached lies at or beyond endOfData). Missing bytes are zero.
std::int64_t ReadCircularBlock(OpenFileState& state, std::int64_t start, std::uint8_t* out, std::size_t size);

}  // namespace kx::pb::card
