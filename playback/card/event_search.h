// The search of the event marks a card recording holds in its samples. A scan carries a mark when
// its first word has flags 11; with an event-marker channel (the last channel) that channel's word
// decides the kind: flags 10 a mark with a time stamp (a u32 of seconds after startTime spread
// over bits 8-15 of the marker words of this scan and the next three, low byte first), 01 a mark
// without one, 00 and 11 none. The found marks go to markImage as trailer entries (scan, stamp
// for a stamped mark, -scan for one without; a mark without stamp in scan 0, whose negation
// would read as a stamped mark, is entered as scan 0 stamped 0, the time scan 0 has anyway).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "playback/file/open_file_state.h"

namespace kx::pb::card {

// What the user sees of a search of the marks at open: made before the search reads its first
// block and dropped when the search ends; asked before each new block whether the user cancelled
// (true ends the search and the open).
class MarkSearchWatch {
 public:
  explicit MarkSearchWatch(std::function<bool()> cancelled = {}) : cancelled_(std::move(cancelled)) {}
  virtual ~MarkSearchWatch() = default;
  virtual bool Cancelled() { return cancelled_ && cancelled_(); }

 private:
  std::function<bool()> cancelled_;
};

// Where a search left off: the first sample word not searched yet and the entries found before
// it. A stamp cut by the end of the data leaves off at its mark, so that a later search of the
// grown recording reads the mark again with its whole stamp.
struct SearchProgress {
  std::int64_t nextWord = 0;
  std::size_t entries = 0;
};

// Reads the recording once, block by block, from `progress` (the start by default; the entries
// after progress.entries are dropped first), asking `cancelled` (when set) before each new block:
// 0 with markImage loaded and `progress` moved to the end of the data, -1 when cancelled
// (markImage released), 1 when the marks did not fit in memory (markImage released). A released
// image starts the next search from the start again.
// A stamp is dropped (its mark kept without it) when it is negative, or when `stopStated` and it
// lies after the header's stop time; a stop time the program made up for a recording without one
// bounds nothing. A stamp's bytes are read from the scans recorded after its mark: in a ring still
// wrapping (`ringWrite` its write position, else -1) they go on from its last stored scan at scan
// 0, and the scans from the write position on (its oldest) are no part of them.
int SearchEventMarks(OpenFileState& state, bool markerChannel, bool stopStated, const std::function<bool()>& cancelled,
                     SearchProgress& progress, std::int64_t ringWrite);

// The stamp of a mark whose last `bytesRead` (1..3) bytes are missing at the end of the data:
// the missing high bytes are taken from the recording's length d = stopTime - startTime.
std::uint32_t CompleteStamp(std::uint32_t stamp, unsigned bytesRead, std::uint32_t startTime, std::uint32_t stopTime);

// The marks the search found in a ring of S scans read in its stored order, rebased to the order
// of the complete ring that starts at stored scan W: each mark's scan s becomes (s - W) mod S and
// the marks follow in that order; a stamp, counted from the start time, grows by `startShift`
// (how far the start time moved back). A mark without stamp that lands on scan 0 is entered as
// scan 0 stamped 0, the start time.
void RebaseFoundMarks(std::vector<EventMarkEntry>& image, std::uint64_t S, std::uint64_t W, std::uint32_t startShift);

}  // namespace kx::pb::card
