// The XY pane under the Qt host (offscreen): the program in this process on an ellipse of two
// channels, Exit/Enter XY and Deltas given once the display is full, the window with the pane,
// its trace, crosshair and the deltas in the status line saved as a PNG, then closed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/tests/support/qt_window_shot.h"
#include "playback/window/xy_pane.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

TEST(XyPaneQt, ThePaneWithItsTraceIsSaved) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = 0x01;  // grid
  f.cursorScan = 1000;
  for (int s = 0; s < 2000; ++s) {
    const double a = 2 * 3.14159265358979 * s / 360;
    f.samples.push_back(static_cast<std::int16_t>(std::lround(4000 * std::cos(a)) * 4));
    f.samples.push_back(static_cast<std::int16_t>(std::lround(3000 * std::sin(2 * a)) * 4));
  }
  WriteFixture("XY.KVR", f);

  bool asked = false;
  const WindowShot result = shot.Run({"XY.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    if (!asked) {
      asked = true;
      ui::SendMessage(p.mainWindow, ui::WM_COMMAND, 801, 0);
      ui::SendMessage(p.mainWindow, ui::WM_COMMAND, 802, 0);
      return false;
    }
    return XyPaneActive(p) && p.xy.crosshairShown;
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

}  // namespace
}  // namespace kx::pb::test
