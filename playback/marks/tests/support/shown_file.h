// What the playback programs show of an open file, for tests that compare a file before and
// after an operation: its scans and their times, the event-mark list (times, stamps and comments
// as the Event Markers dialog copies it) and the channels' annotations.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "playback/file/open_file_state.h"

namespace kx::pb::test {

struct Shown {
  std::uint64_t scans = 0;
  std::uint64_t firstTime = 0, lastTime = 0;  // of the first and the last scan
  std::vector<std::string> markLines;         // each mark's scan, time and comment
  std::string marks;                          // the list as copied (its columns follow the layout)
  bool currentLayout = false;
  std::vector<std::string> annotations;
  // The copied list's columns differ between the older and the current layout: across layouts
  // the marks are compared by their scans, times and comments alone.
  bool operator==(const Shown& o) const {
    return scans == o.scans && firstTime == o.firstTime && lastTime == o.lastTime && markLines == o.markLines &&
           annotations == o.annotations && (currentLayout != o.currentLayout || marks == o.marks);
  }
};

void PrintTo(const Shown& s, std::ostream* out);

// The open file as shown (the test fails when its event list cannot be built).
Shown ShownOf(OpenFileState& state);

}  // namespace kx::pb::test
