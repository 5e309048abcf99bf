// The event-mark list: the lists built from a recording's marks (the marks in file order with the
// entry each starts at, and the time-stamped ones), the date and time of any scan, one text line
// per mark (number, time from the file start, time from the time marker, %EOF, date and time,
// comment), the clipboard text of the whole list, and what the Event Markers dialog starts on and
// ends with. The entries are decoded by the file layer's mark reader (TimePositions), from the
// .KVE image of an unfinished recording or from the trailer; an older header's marks come from its
// table of mark offsets (an entry index there is a place in that table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "playback/marks/readout_text.h"

namespace kx::pb {

struct TimeStampRecord {
  std::int64_t scan = 0;
  std::int64_t time = 0;  // calendar seconds
};

struct EventMarkLists {
  std::vector<TimeStampRecord> stamps;  // the stamped marks in file order (or the single stamp)
  std::vector<std::uint64_t> markEntry; // per mark: the index of its first entry
  std::vector<std::int64_t> markScan;   // per mark: its scan
  std::size_t cursorMarkIndex = 0;      // the last mark at or before the cursor scan
  bool built = false;
};

// How the list shows times.
struct EventListView {
  bool markerShown = false;
  std::int64_t markerSample = 0;
  TimeTextOptions time;
};

// True when the file's marks carry dates (a current header with trailer marks, or the side file
// of a recording still in progress).
bool EventListHasDates(const OpenFileState& file);
// True when the list has the column of times from the time marker.
bool EventListHasMarkerColumn(const OpenFileState& file, const EventListView& view);
// Characters of a line before its comment.
int EventLinePrefixWidth(const OpenFileState& file, const EventListView& view);

// Builds the lists for `cursorScan`: 0, or 1 after message 64 when they could not grow.
int CollectEventMarkers(OpenFileState& file, TimePositions& marks, EventMarkLists& lists,
                        std::int64_t cursorScan);
// The index of the last mark at or before `scan` (binary search; 0 for fewer than two marks).
std::size_t FindEventMarkIndex(const EventMarkLists& lists, std::int64_t scan);

// "%02d-..." of the scan's time: the stamp given (>= 0), else the edition's own time of the scan
// when it has one (a card ring), else from the last stamp at or before the scan, else from
// startTime.
std::string FormatSampleDateTime(OpenFileState& file, TimePositions& marks, const EventMarkLists& lists,
                                 std::int64_t scan, std::int64_t stamp);
// The list line of mark `listIndex`, whose entries start at `entryIndex`; comments as stored (OEM).
// A comment that cannot be read is left out and reported unless `commentFailureReported` (then set).
std::string FormatEventLine(OpenFileState& file, TimePositions& marks, const EventListView& view,
                            const EventMarkLists& lists, std::size_t listIndex, std::uint64_t entryIndex,
                            bool& commentFailureReported);
// Every line followed by CR LF, as long as the lines are.
std::string EventListClipboardText(OpenFileState& file, TimePositions& marks, const EventListView& view,
                                   const EventMarkLists& lists, bool& commentFailureReported);
// The heading over the list.
std::string EventListHeading(const OpenFileState& file, const EventListView& view);

// The top item and the selected item when the dialog starts.
struct EventListStart {
  std::size_t topIndex = 0;
  std::size_t selected = 0;
};
EventListStart EventListStartFor(const EventMarkLists& lists);
// The scan the cursor goes to for the chosen mark, at most `lastScan`.
std::int64_t EventListTarget(const EventMarkLists& lists, std::size_t selected, std::int64_t lastScan);

}  // namespace kx::pb
