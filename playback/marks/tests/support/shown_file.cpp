// What the playback programs show of an open file.
#include "playback/marks/tests/support/shown_file.h"

#include <gtest/gtest.h>

#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"
#include "playback/marks/event_list.h"

namespace kx::pb::test {

void PrintTo(const Shown& s, std::ostream* out) {
  *out << s.scans << " scans, marks:\n" << s.marks << "annotations: " << ::testing::PrintToString(s.annotations);
}

Shown ShownOf(OpenFileState& state) {
  Shown shown;
  shown.scans = state.totalScans();
  TimePositions positions(state);
  EventMarkLists lists;
  EXPECT_EQ(CollectEventMarkers(state, positions, lists, 0), 0);
  bool reported = false;
  shown.marks = EventListClipboardText(state, positions, EventListView{}, lists, reported);
  for (unsigned c = 0; c < state.N; ++c) shown.annotations.push_back(ChannelAnnotation(state, c));
  return shown;
}

}  // namespace kx::pb::test
