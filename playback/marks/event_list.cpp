// The event-mark list (see event_list.h).
#include "playback/marks/event_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "playback/file/message_boxes.h"
#include "playback/file/side_files.h"
#include "playback/text/number_text.h"

namespace kx::pb {
namespace {

constexpr std::size_t kCommentShown = 39;

bool UsesSideEntries(const OpenFileState& file) { return file.marksInSideFile(); }

// The mark listed from entry `index` on, and `index` moved past it. An older header keeps its
// marks as file offsets in a table of its own: a mark per entry at (offset - first data byte) /
// bytes per scan, without stamp or comment; an entry before the samples marks nothing. Other
// files' entries are decoded by the mark reader.
MarkSlot NextListedMark(const OpenFileState& file, TimePositions& marks, std::uint64_t& index) {
  if (file.newHeader) return marks.DecodeForward(index);
  while (index < file.oldMarkOffsets.size()) {
    const std::uint64_t at = index++;
    const std::uint64_t offset = file.oldMarkOffsets[at];
    if (offset < file.dataStart || file.scanBytes == 0) continue;
    MarkSlot mark;
    mark.markScan = static_cast<std::int64_t>((offset - file.dataStart) / file.scanBytes);
    mark.begin = at;
    mark.end = index;
    return mark;
  }
  return MarkSlot{};
}

}  // namespace

bool EventListHasDates(const OpenFileState& file) {
  return file.newHeader && (file.hasTrailerMarks || UsesSideEntries(file));
}

bool EventListHasMarkerColumn(const OpenFileState& file, const EventListView& view) {
  return view.markerShown || !EventListHasDates(file);
}

int EventLinePrefixWidth(const OpenFileState& file, const EventListView& view) {
  return (EventListHasDates(file) ? 18 : 0) + (EventListHasMarkerColumn(file, view) ? 33 : 22);
}

int CollectEventMarkers(OpenFileState& file, TimePositions& marks, EventMarkLists& lists,
                        std::int64_t cursorScan) {
  try {
    lists = EventMarkLists{};
    if (!EventListHasDates(file)) {
      // No stamped marks: the single stamp of the trailer (or startTime) dates every scan.
      lists.stamps.push_back({0, static_cast<std::int64_t>(file.startTime()) + file.timeBaseOffset});
    }
    std::uint64_t index = 0;
    for (;;) {
      const MarkSlot mark = NextListedMark(file, marks, index);
      if (!mark.present()) break;
      if (mark.markScan <= cursorScan) lists.cursorMarkIndex = lists.markEntry.size();
      if (mark.stamped() && EventListHasDates(file)) lists.stamps.push_back({mark.markScan, mark.stampTime});
      lists.markEntry.push_back(mark.begin);
      lists.markScan.push_back(mark.markScan);
    }
    lists.built = true;
    return 0;
  } catch (const std::bad_alloc&) {
    lists = EventMarkLists{};
    MessageById(file.owner, PbString::noMemoryForMarks);
    return 1;
  }
}

std::size_t FindEventMarkIndex(const EventMarkLists& lists, std::int64_t scan) {
  const std::size_t n = lists.markScan.size();
  if (n < 2) return 0;
  std::size_t lo = 0, hi = n;
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const std::int64_t v = lists.markScan[mid];
    if (v == scan) return mid;
    if (v < scan) lo = mid;
    else hi = mid;
  }
  return lo;
}

std::string FormatSampleDateTime(OpenFileState& file, TimePositions& marks, const EventMarkLists& lists,
                                 std::int64_t scan, std::int64_t stamp) {
  std::int64_t time = stamp;
  if (time < 0) {
    // The edition's rule when it times scans its own way: the older part of a ring still being
    // written round lies before the start time, not after the newest scans.
    if (const auto own = EditionOf(file).SampleTime(file, marks, scan * std::max(1u, file.N))) {
      return FormatDateTime(static_cast<std::uint32_t>(*own >> 32));
    }
    const auto after = std::find_if(lists.stamps.begin(), lists.stamps.end(),
                                    [scan](const TimeStampRecord& r) { return r.scan > scan; });
    if (after != lists.stamps.begin()) {
      const TimeStampRecord& r = *(after - 1);
      time = static_cast<std::int64_t>(std::trunc(double(scan - r.scan) * file.sampleInterval())) + r.time;
    } else {
      time = static_cast<std::int64_t>(std::trunc(double(scan) * file.sampleInterval())) + file.startTime();
    }
  }
  return FormatDateTime(static_cast<std::uint32_t>(time));
}

std::string FormatEventLine(OpenFileState& file, TimePositions& marks, const EventListView& view,
                            const EventMarkLists& lists, std::size_t listIndex, std::uint64_t entryIndex,
                            bool& commentFailureReported) {
  std::uint64_t index = entryIndex;
  const MarkSlot mark = NextListedMark(file, marks, index);
  const bool at = mark.present();
  const double interval = file.sampleInterval();
  // Times in recording order: a wrapping card ring's older part lies before the start.
  const FileEdition& edition = EditionOf(file);
  const bool ms = view.time.milliseconds && !view.time.minutesSeconds;
  char text[64];
  std::string line;
  if (!at) {
    line = "  ***     ***    ";
  } else {
    std::snprintf(text, sizeof text, "%5u%c", unsigned(listIndex + 1), mark.stamped() ? '*' : ' ');
    line = text + FormatSeconds(view.time, double(edition.ScansAfterStart(file, mark.markScan)) * interval * (ms ? 1000 : 1));
  }
  if (EventListHasMarkerColumn(file, view)) {
    if (view.markerShown && at) {
      const std::int64_t markerScan = view.markerSample / std::max(1u, file.N);
      const double fromMarker =
          double(edition.ScansAfterStart(file, mark.markScan) - edition.ScansAfterStart(file, markerScan)) * interval;
      line += FormatValue(view.time.timeDecimals, fromMarker * (view.time.milliseconds ? 1000 : 1));
    } else {
      line += "    **     ";
    }
  }
  const std::uint64_t dataSpan = file.endOfData > file.headerSize() ? file.endOfData - file.headerSize() : 0;
  if (at && dataSpan) {
    std::snprintf(text, sizeof text, "%5.1f", double(mark.markScan) * double(file.scanBytes) * 100.0 / double(dataSpan));
    line += text;
  } else {
    line += " ****";
  }
  if (EventListHasDates(file)) {
    line += at ? " " + FormatSampleDateTime(file, marks, lists, mark.markScan, mark.stamped() ? mark.stampTime : -1)
               : "   ****     ****  ";
  }
  if (at && mark.commentRef >= 0) {
    // A text that cannot be read leaves the comment out (reported once per list).
    if (auto comment = CommentTextOrReport(file, makeCommentReference(static_cast<std::uint32_t>(mark.commentRef)),
                                           commentFailureReported)) {
      line += " " + comment->substr(0, std::min(comment->size(), kCommentShown));
    }
  }
  return line;
}

std::string EventListClipboardText(OpenFileState& file, TimePositions& marks, const EventListView& view,
                                   const EventMarkLists& lists, bool& commentFailureReported) {
  // Built line by line: shared comments, side-file comments and wide numbers make any size
  // worked out beforehand too small.
  std::string text;
  for (std::size_t i = 0; i < lists.markEntry.size(); ++i) {
    text += FormatEventLine(file, marks, view, lists, i, lists.markEntry[i], commentFailureReported) + "\r\n";
  }
  return text;
}

std::string EventListHeading(const OpenFileState& file, const EventListView& view) {
  std::string heading = "Event #   TBF   ";
  if (EventListHasMarkerColumn(file, view)) heading += "     TM    ";
  heading += "  %EOF";
  if (EventListHasDates(file)) heading += "   DATE     TIME     COMMENT";
  return heading;
}

EventListStart EventListStartFor(const EventMarkLists& lists) {
  const std::size_t i = lists.markScan.empty() ? 0 : std::min(lists.cursorMarkIndex, lists.markScan.size() - 1);
  return {i < 5 ? 0 : i - 5, i};
}

std::int64_t EventListTarget(const EventMarkLists& lists, std::size_t selected, std::int64_t lastScan) {
  if (selected >= lists.markScan.size()) return 0;
  return std::clamp<std::int64_t>(lists.markScan[selected], 0, std::max<std::int64_t>(lastScan, 0));
}

}  // namespace kx::pb
