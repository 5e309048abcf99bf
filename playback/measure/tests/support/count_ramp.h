// A two-channel fixture for the measure tests: channel 1 holds counts 0..scans-1 (flags 10 in the
// low bits, which are not part of a count), channel 0 a constant 100, both at `slope` units per
// count.
#pragma once

#include <string>

#include "playback/file/open_file_state.h"

namespace kx::pb::test {

// Writes the fixture at `path` and opens it into `file`: the open's result.
int OpenCountRamp(OpenFileState& file, const std::string& path, int scans, double slope);

}  // namespace kx::pb::test
