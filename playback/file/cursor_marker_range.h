// The scans that the commands working between the data cursor and the time marker take: the
// whole display columns from the cursor's column to the marker's column, both included, in either
// order. Statistics, exports and copies of the range, the hard copy and analog-output playback
// all take these scans, so that each works on what the display shows between the two lines.
#pragma once

#include <cstdint>

namespace kx::pb {

// First and last scan (both included).
struct ScanRange {
  std::int64_t first = 0, last = 0;
  std::int64_t scans() const { return last - first + 1; }
};

// The scans of the display columns from the cursor's to the time marker's, both included.
// Positions are sample-word indices (scan x channels + channel); a display column holds
// `compression` scans counted from scan 0 (1 when the view is expanded). A marker set at a lower
// compression may lie inside a column: that whole column is taken, on either side of the cursor.
// Positions before the data count as its first scan; the end of the data is left to the caller.
ScanRange CursorMarkerScans(std::int64_t cursorSample, std::int64_t markerSample, unsigned channels,
                            int compression);

}  // namespace kx::pb
