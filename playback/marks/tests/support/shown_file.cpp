// What the playback programs show of an open file.
#include "playback/marks/tests/support/shown_file.h"

#include <gtest/gtest.h>

#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"
#include "playback/marks/event_list.h"

namespace kx::pb::test {

// Reduces an open file to plain values that can be compared and printed, so that a failed
// comparison shows readable contents. The scans, times and marks are gathered through the same
// time positions and list text that playback uses, and the printer writes them out with the
// annotations.
void PrintTo(const Shown& s, std::ostream* out) {
  *out << s.scans << " scans, times " << s.firstTime << " to " << s.lastTime << ", marks "
       << ::testing::PrintToString(s.markLines) << ", list:\n"
       << s.marks << "annotations: " << ::testing::PrintToString(s.annotations);
}

Shown ShownOf(OpenFileState& state) {
  Shown shown;
  shown.scans = state.totalScans();
  shown.currentLayout = state.newHeader;
  // Times are looked up by sample word, so the last scan is (scans - 1) x N; without scans that
  // subtraction would wrap around, hence the check.
  TimePositions positions(state);
  if (shown.scans > 0) {
    shown.firstTime = positions.SampleToTime(0);
    shown.lastTime = positions.SampleToTime(static_cast<std::int64_t>((shown.scans - 1) * state.N));
  }
  EventMarkLists lists;
  EXPECT_EQ(CollectEventMarkers(state, positions, lists, 0), 0);
  bool reported = false;
  const EventListView view;
  shown.marks = EventListClipboardText(state, positions, view, lists, reported);
  const std::size_t prefix = static_cast<std::size_t>(EventLinePrefixWidth(state, view));
  std::size_t at = 0;
  // Walks the copied text in step with markScan, so the n-th line must belong to the n-th mark. A
  // line no longer than the prefix has an empty comment.
  for (const std::int64_t scan : lists.markScan) {
    const std::size_t end = shown.marks.find("\r\n", at);
    const std::string line = shown.marks.substr(at, end - at);
    at = end + 2;
    shown.markLines.push_back(std::to_string(scan) + " at " +
                              std::to_string(positions.SampleToTime(scan * static_cast<std::int64_t>(state.N))) +
                              ": " + (line.size() > prefix ? line.substr(prefix) : std::string()));
  }
  for (unsigned c = 0; c < state.N; ++c) shown.annotations.push_back(ChannelAnnotation(state, c));
  return shown;
}

}  // namespace kx::pb::test
