// What the playback programs show of an open file, for tests that compare a file before and
// after an operation: its scans, the event-mark list (times, stamps and comments as the Event
// Markers dialog copies it) and the channels' annotations.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "playback/file/open_file_state.h"

namespace kx::pb::test {

struct Shown {
  std::uint64_t scans = 0;
  std::string marks;
  std::vector<std::string> annotations;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* out);

// The open file as shown (the test fails when its event list cannot be built).
Shown ShownOf(OpenFileState& state);

}  // namespace kx::pb::test
