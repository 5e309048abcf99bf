// Header pieces (see header_patches.h).
#include "acquisition/data_file/header_patches.h"

#include <algorithm>

namespace kx::acq {

// Compares two header images unit by unit and returns the new bytes of the units that differ, each
// with its file offset. Equal headers also give an empty list, so a caller cannot tell them from a
// size mismatch by the result.
std::vector<HeaderPiece> HeaderPieces(const DataFileImage& before, const DataFileImage& after) {
  if (before.recordCount() != after.recordCount()) return {};
  // Both from offset 4: the fixed part's bytes 4-109, then the records.
  const std::vector<std::uint8_t> was = before.rewriteBytes(), is = after.rewriteBytes();
  constexpr std::uint32_t kFrom = 4;
  constexpr std::uint32_t kFixedBytes = sizeof(DataFileHeader) - kFrom;
  std::vector<HeaderPiece> pieces;
  for (std::uint32_t at = 0; at < is.size();) {
    // With 2 records the 178 bytes split at 106 and 142, which gives file offsets 4, 110 and 146.
    const std::uint32_t unit = at == 0 ? kFixedBytes : static_cast<std::uint32_t>(sizeof(ChannelRecord));
    const std::uint32_t end = std::min<std::uint32_t>(at + unit, static_cast<std::uint32_t>(is.size()));
    if (!std::equal(is.begin() + at, is.begin() + end, was.begin() + at)) {
      pieces.push_back({kFrom + at, std::vector<std::uint8_t>(is.begin() + at, is.begin() + end)});
    }
    at = end;
  }
  return pieces;
}

}  // namespace kx::acq
