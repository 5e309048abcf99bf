// Surroundings of the saving library's tests: the file layer's test folder and boxes with the
// saving texts registered, whole-file reads, opening a fixture into the file layer, and the
// acquisition program's own append of a data file (its recording library reopens the file, as at
// the start of an append, and closes it again).
#pragma once

#include <string>
#include <vector>

#include "acquisition/tests/support/data_file_reader.h"
#include "playback/file/open_file_state.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {

class SaveTest : public PlaybackFileTest {
 protected:
  void SetUp() override;
};

std::string FileBytes(const std::string& path);
bool Exists(const std::string& path);

// Opens `path` with the file layer; the test fails when it is refused.
void OpenForTest(OpenFileState& state, const std::string& path);

struct AppendResult {
  int reopen = -1;  // the acquisition program's reopen: 0 when it records on into the file
  std::uint64_t existingDataBytes = 0;
  std::vector<std::string> warnings;
  acq::test::ReadDataFile closed;  // the file after the program closed it again
};
AppendResult AcquisitionAppend(const std::string& path);

}  // namespace kx::pb::test
