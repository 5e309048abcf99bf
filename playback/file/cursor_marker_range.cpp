// The scans between the data cursor and the time marker.
#include "playback/file/cursor_marker_range.h"

#include <algorithm>

namespace kx::pb {

ScanRange CursorMarkerScans(std::int64_t cursorSample, std::int64_t markerSample, unsigned channels,
                            int compression) {
  const std::int64_t N = std::max(1u, channels), K = std::max(1, compression);
  const std::int64_t low = std::max<std::int64_t>(0, std::min(cursorSample, markerSample)) / N;
  const std::int64_t high = std::max<std::int64_t>(0, std::max(cursorSample, markerSample)) / N;
  return {low / K * K, high / K * K + K - 1};
}

}  // namespace kx::pb
