// Ranges between the data cursor and the time marker in recording order.
#include "playback/file/recording_order_range.h"

#include <algorithm>

namespace kx::pb {
bool InOlderRingPart(const OpenFileState& file, std::int64_t sample) {
  return ScanShift(file, std::max<std::int64_t>(0, sample) / std::max(1u, file.N)) != 0;
}

std::int64_t RingWordsBetween(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample) {
  const auto total = static_cast<std::int64_t>(file.totalScans()) * std::max(1u, file.N);
  if (total == 0 || InOlderRingPart(file, cursorSample) == InOlderRingPart(file, markerSample)) return 0;
  return total;
}

namespace {

bool OlderScan(const OpenFileState& file, std::int64_t scan) { return ScanShift(file, scan) != 0; }

// The scans of `columns` that lie in the same part of a ring (older or newest) as the limit whose
// column it is: a column across the write position also holds scans recorded at the other end of
// the ring, which are not next to the limit in time.
ScanRange InLimitsPart(const OpenFileState& file, ScanRange columns, bool older) {
  while (columns.first < columns.last && OlderScan(file, columns.first) != older) ++columns.first;
  while (columns.last > columns.first && OlderScan(file, columns.last) != older) --columns.last;
  return columns;
}

}  // namespace

ScanRange RecordingOrderScans(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample,
                              int compression) {
  const unsigned N = std::max(1u, file.N);
  if (RingWordsBetween(file, cursorSample, markerSample) == 0)
    return InLimitsPart(file, CursorMarkerScans(cursorSample, markerSample, N, compression),
                        InOlderRingPart(file, cursorSample));
  const bool cursorOlder = InOlderRingPart(file, cursorSample);
  const std::int64_t older = cursorOlder ? cursorSample : markerSample, newer = cursorOlder ? markerSample : cursorSample;
  const auto scans = static_cast<std::int64_t>(file.totalScans());
  // Each limit's whole display column, the columns counted from scan 0 as the display shows them,
  // as far as it lies in the limit's part; never more than the ring once round.
  const std::int64_t first = InLimitsPart(file, CursorMarkerScans(older, older, N, compression), true).first;
  const std::int64_t last = scans + InLimitsPart(file, CursorMarkerScans(newer, newer, N, compression), false).last;
  return {first, std::min(last, first + scans - 1)};
}

std::int64_t StoredScan(const OpenFileState& file, std::int64_t scan) {
  const auto scans = static_cast<std::int64_t>(file.totalScans());
  return scans > 0 && scan >= scans && EditionOf(file).wrapsLongOperations(file) ? scan % scans : scan;
}

}  // namespace kx::pb
