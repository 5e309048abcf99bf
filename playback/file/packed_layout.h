// The layout of a packed data file: channel i keeps one sample word per d_i scans (d_i its
// record's packedDivisor, byte 31), the words following the header in the order in which their
// intervals end; a finished file ends its stream with a tail scan of every channel's last word.
//
//   stream position before virtual scan s:  headerSize + 2 x sum_i floor(s / d_i)
//   packed bytes P of a finished file:      2 x sum_i ceil(S / d_i)   (S full-rate scans)
//   stream proper ends at:                   headerSize + P - 2N      (then the tail scan)
//   virtual offset of channel i, scan s:     headerSize + 2 x (s x N + i)
//   virtual total size:                      2NS + (file size - P)
// Example: channel 0 at divisor 1 and channel 1 at divisor 4 store ch0, ch0, ch0, ch0 ch1, ch0 ...
// (channel 1's word after channel 0's word of scan 3).
#pragma once

#include <cstdint>

#include "playback/file/open_file_state.h"

namespace kx::pb {

// Sets the stored data bytes and, for a packed file, the layout values (state.packed).
void SetupPackedFile(OpenFileState& state);

// For an unfinished packed file: the full-rate scan count f whose packed words fit in the file,
// the packed data bytes, endOfData (the last scan every channel has reached) and the virtual end.
void ComputePackedDataEnd(OpenFileState& state, std::uint64_t fileSize);

// Stream byte offset (from headerSize) before virtual scan s.
std::uint64_t PackedStreamBytesBefore(const PackedLayout& layout, std::uint64_t scan);

// N / sum(1 / d_i); 1.0 for divisors that are all 1.
double PackedRateFactor(const OpenFileState& state);

}  // namespace kx::pb
