// The playback window under the Qt host (offscreen): the program started in this process on a
// fixture with a known step, its window with the menu bar saved as a PNG once the display is
// full, then closed; the program ends with 0.
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/tests/support/qt_window_shot.h"

namespace kx::pb::test {
namespace {

TEST(PlaybackWindowQt, ShowsTheRecordingInItsWindow) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = 0x01;  // grid
  for (int s = 0; s < 2000; ++s) {
    f.samples.push_back(static_cast<std::int16_t>((s % 400 < 200 ? 0 : 4000) * 4));
    f.samples.push_back(static_cast<std::int16_t>(((s % 200) * 40 - 4000) * 4));
  }
  f.cursorScan = 1000;
  WriteFixture("STEP.KVR", f);

  const WindowShot result = shot.Run({"STEP.KVR"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

}  // namespace
}  // namespace kx::pb::test
