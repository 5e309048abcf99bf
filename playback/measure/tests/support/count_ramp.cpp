// The count ramp fixture of the measure tests.
#include "playback/measure/tests/support/count_ramp.h"

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"

namespace kx::pb::test {

int OpenCountRamp(OpenFileState& file, const std::string& path, int scans, double slope) {
  Fixture f;
  f.channels = 2;
  f.channelRecords = {FixtureChannel{slope, 1}, FixtureChannel{slope, 2}};
  for (int s = 0; s < scans; ++s) {
    // Each scan pushes channel 0 before channel 1; counts sit above two low bits, so 100 becomes
    // 400.
    f.samples.push_back(static_cast<std::int16_t>(100 * 4));
    // Scan 3 gives 14; beyond 8192 scans the value overflows 16 bits and the ramp turns negative.
    f.samples.push_back(static_cast<std::int16_t>(s * 4 + 2));
  }
  WriteFixture(path, f);
  return OpenFileLayer(file, path);
}

}  // namespace kx::pb::test
