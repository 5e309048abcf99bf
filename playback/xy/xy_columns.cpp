// Ring indices of display columns and the XY values held there.
#include "playback/xy/xy_columns.h"

#include <algorithm>

#include "playback/file/sample_stepper.h"

namespace kx::pb {

// Turns display columns into ring slots and reads both axes' values there. XyRingIndex yields the
// index XyValuesAt takes; ValueOf checks each channel on its own, so an unassigned axis reads 0
// while the other keeps its value.
int XyRingIndex(long column, int halfWidth, int ringOffset, int ringSize) {
  if (ringSize <= 0) return 0;
  const long i = (column + halfWidth + ringOffset) % ringSize;
  // The remainder keeps the dividend's sign: -3 in a ring of 10 gives -3, which becomes slot 7.
  return int(i < 0 ? i + ringSize : i);
}

XyColumnRange ColumnsWithData(const DisplayLayout& l, std::int64_t scans) {
  if (scans <= 0) return {};
  // E is raised to at least 1 so the last sub-column index never falls below 0.
  return {ColumnOfScan(l, 0, 0), ColumnOfScan(l, scans - 1, std::max(l.E, 1) - 1)};
}

namespace {

int ValueOf(const DisplayRings& rings, int ringIndex, int channel, unsigned method) {
  if (channel < 0 || channel >= rings.channels || ringIndex < 0 || ringIndex >= rings.ringSize)
    return 0;
  return ColumnValueByMethod(rings.minOf(channel)[ringIndex] >> 2,
                             rings.maxOf(channel)[ringIndex] >> 2, method);
}

}  // namespace

XyValues XyValuesAt(const DisplayRings& rings, int ringIndex, int xChannel, int yChannel,
                    unsigned method) {
  return {ValueOf(rings, ringIndex, xChannel, method), ValueOf(rings, ringIndex, yChannel, method)};
}

}  // namespace kx::pb
