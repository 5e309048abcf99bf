// Where the XY pane reads its columns: the ring index of a display column and the values of
// both axes at a ring index, by the compressed-data method.
#pragma once

#include <cstdint>

#include "playback/display/display_rings.h"
#include "playback/xy/xy_measure.h"

namespace kx::pb {

// (column + hs + ring offset) modulo the ring size, never negative.
int XyRingIndex(long column, int halfWidth, int ringOffset, int ringSize);

// Absolute display columns, first to last (empty when first > last).
struct XyColumnRange {
  std::int64_t first = 0;
  std::int64_t last = -1;
  bool empty() const { return first > last; }
};

// The absolute display columns that hold scans of a recording of `scans` scans: from the column
// of scan 0 to the last column of the last scan. Columns outside them show no samples.
XyColumnRange ColumnsWithData(const DisplayLayout& l, std::int64_t scans);

// Twice the column's counts for channels (xChannel, yChannel) at a ring index: the column
// method applied to maximum >> 2 and minimum >> 2. A channel not below the rings' channel
// count gives 0.
XyValues XyValuesAt(const DisplayRings& rings, int ringIndex, int xChannel, int yChannel,
                    unsigned method);

}  // namespace kx::pb
