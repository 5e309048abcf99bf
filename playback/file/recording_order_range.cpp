// Ranges between the data cursor and the time marker in recording order.
#include "playback/file/recording_order_range.h"

#include <algorithm>

namespace kx::pb {
namespace {

bool InOlderPart(const OpenFileState& file, std::int64_t sample) {
  return ScanShift(file, std::max<std::int64_t>(0, sample) / std::max(1u, file.N)) != 0;
}

}  // namespace

std::int64_t RingWordsBetween(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample) {
  const auto total = static_cast<std::int64_t>(file.totalScans()) * std::max(1u, file.N);
  if (total == 0 || InOlderPart(file, cursorSample) == InOlderPart(file, markerSample)) return 0;
  return total;
}

ScanRange RecordingOrderScans(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample,
                              int compression) {
  const unsigned N = std::max(1u, file.N);
  if (RingWordsBetween(file, cursorSample, markerSample) == 0)
    return CursorMarkerScans(cursorSample, markerSample, N, compression);
  const bool cursorOlder = InOlderPart(file, cursorSample);
  const std::int64_t older = cursorOlder ? cursorSample : markerSample, newer = cursorOlder ? markerSample : cursorSample;
  const auto scans = static_cast<std::int64_t>(file.totalScans());
  // Each limit's whole display column, the columns counted from scan 0 as the display shows them;
  // never more than the ring once round.
  const std::int64_t first = CursorMarkerScans(older, older, N, compression).first;
  const std::int64_t last = scans + CursorMarkerScans(newer, newer, N, compression).last;
  return {first, std::min(last, first + scans - 1)};
}

std::int64_t StoredScan(const OpenFileState& file, std::int64_t scan) {
  const auto scans = static_cast<std::int64_t>(file.totalScans());
  return scans > 0 && scan >= scans && EditionOf(file).wrapsLongOperations(file) ? scan % scans : scan;
}

}  // namespace kx::pb
