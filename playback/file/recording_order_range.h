// The scans between the data cursor and the time marker in the order the recording took them.
// A ring that the recorder still writes round keeps its older scans from the write position to
// the end of the data, before its newer ones from scan 0: when the two limits lie on either side
// of the write position, the range runs from the older limit's column over the end of the data
// and on from scan 0 to the newer limit's column. Indices at or past the data's scans then stand
// for the scans from 0 on (StoredScan). Analog output, statistics, spectra and the hard copy take
// their ranges here, so that each plays, counts or prints the scans in the order they were taken.
#pragma once

#include <cstdint>

#include "playback/file/cursor_marker_range.h"
#include "playback/file/open_file_state.h"

namespace kx::pb {

// The sample words of the data when the range between the two limits (sample words) goes round
// the end of a ring's data, else 0.
std::int64_t RingWordsBetween(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample);

// Whether `sample` lies in the older part of a ring still written round (from the write
// position to the end of the data): a range across the write position starts at that limit.
bool InOlderRingPart(const OpenFileState& file, std::int64_t sample);

// CursorMarkerScans in recording order: last may lie at or past the data's scans for a range
// that goes round.
ScanRange RecordingOrderScans(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample,
                              int compression);

// The scan stored at recording-order index `scan` of a range that goes round (itself otherwise).
std::int64_t StoredScan(const OpenFileState& file, std::int64_t scan);

}  // namespace kx::pb
