// Time positions of the memory-card edition: whole seconds (32 bits) instead of fixed point,
// counted from the same reference marks as in the playback program (playback/file/
// time_positions.h). A recording still wrapping in its ring (state 0x80) has its older part after
// writePosition: physical scan s >= W lies cardRingSecondsBeforeStart(S - s) before startTime.
#pragma once

#include <cstdint>

#include "playback/card/card_edition.h"
#include "playback/file/time_positions.h"

namespace kx::pb::card {

// The calendar second of the scan that holds sample word `sampleOffset`.
std::uint32_t SampleToTime(OpenFileState& state, TimePositions& positions, std::int64_t sampleOffset,
                           const PositionView& view = {});

// The calendar second just after the `scans` scans from the scan that holds sample word
// `sampleOffset`. In a ring still wrapping, scans that run past its newest scan (the one before
// the write position) go on in its time, not at the oldest scan stored after it.
std::uint32_t SampleTimeAfter(OpenFileState& state, TimePositions& positions, std::int64_t sampleOffset,
                              std::int64_t scans, const PositionView& view = {});

// A recording whose header gives no stop time (card.storedStop) ends no earlier than the second
// after its last scan in recording order (or the end of that scan's interval when later), at the
// time its marks give that scan: the stop time in the image is moved there when it lies before.
// A ring still wrapping ends there exactly, after its newest scan (the one before the write
// position).
void KeepStopAfterLastScan(OpenFileState& state, const CardFileState& card);

// The scan at calendar second T (its file offset in the result): the cursor scan when T is its
// time; messages 134 (before the data), 133 (in a gap before a mark) and 135 (after the data)
// are always shown.
GoToTimeResult FindTimePosition(OpenFileState& state, TimePositions& positions, std::uint32_t T,
                                std::int64_t cursorScan, const PositionView& view = {});

}  // namespace kx::pb::card
