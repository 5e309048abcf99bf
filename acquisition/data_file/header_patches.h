// The pieces by which the header of a data file on disk becomes another header of the same size,
// one unit at a time: the fixed part (bytes 4-109) and each 36-byte channel record. A piece is
// one whole unit, so a program killed between two pieces leaves each record either as it was or
// as it became, never half of one; the counts and times a piece carries are those on disk.
#pragma once

#include <cstdint>
#include <vector>

#include "acquisition/data_file/data_file.h"

namespace kx::acq {

struct HeaderPiece {
  std::uint32_t offset = 0;  // in the file
  std::vector<std::uint8_t> bytes;
};

// The units in which `after` differs from `before`, in file order; none when the two headers are
// not of one size (a header's size never changes in a file that holds samples).
std::vector<HeaderPiece> HeaderPieces(const DataFileImage& before, const DataFileImage& after);

}  // namespace kx::acq
