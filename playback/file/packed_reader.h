// Reading a packed file as if it were an ordinary file of full-rate interleaved scans: PackedSeek
// and PackedRead stand in for the file seek and read of the block reader and fall back to plain
// file access for ordinary files. Channel i's stored word k is placed at the centre of its
// interval, scan k x d_i + floor(d_i / 2) (a last, incomplete interval at its last scan), the
// scans between two placed words step linearly from one to the next (rounded, halves away from
// zero), the scans before a channel's first word repeat it and those after its last word repeat
// it with the flags cleared; flags 10 and 11 stay on the placed scan, 01 becomes 11 there and 10
// one scan before. Every read rebuilds its scans from the words around them, so a read gives the
// same bytes whatever was read or sought before (forward, backward, after any seek).
#pragma once

#include <cstddef>
#include <cstdint>

#include "playback/file/open_file_state.h"

namespace kx::pb {

// The new virtual offset, or -1 (outside 0..virtual total size). Method: Begin, Current (from
// the last requested offset), End (from the virtual total size).
std::int64_t PackedSeek(OpenFileState& state, std::int64_t offset, plat::SeekFrom method);

// Bytes delivered from the sought offset (fewer at the end), or -1 when the packed stream is cut
// short in a finished file. A null destination rebuilds and discards.
std::int64_t PackedRead(OpenFileState& state, void* destination, std::size_t count);

}  // namespace kx::pb
