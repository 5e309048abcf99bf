// The XY pane under the Qt host (offscreen): the program in this process on two channels,
// Exit/Enter XY and Deltas given once the display is full, the window with the pane, its trace,
// crosshair and the deltas in the status line saved as a PNG; the split view made by Exit/Enter
// Split and More Bottom Y saved the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/tests/support/qt_window_shot.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

// 2000 scans of two channels in two strips with the grid, the cursor on scan 1000; x and y in
// counts of the angle, one turn every `period` scans.
Fixture TwoWaves(double (*x)(double), double (*y)(double), int period) {
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = 0x01;  // grid
  f.cursorScan = 1000;
  for (int s = 0; s < 2000; ++s) {
    const double a = 2 * 3.14159265358979 * s / period;
    f.samples.push_back(static_cast<std::int16_t>(std::lround(x(a)) * 4));
    f.samples.push_back(static_cast<std::int16_t>(std::lround(y(a)) * 4));
  }
  return f;
}

TEST(XyPaneQt, ThePaneWithItsTraceIsSaved) {
  QtWindowShot shot;
  WriteFixture("XY.KVR", TwoWaves([](double a) { return 4000 * std::cos(a); },
                                  [](double a) { return 3000 * std::sin(2 * a); }, 360));

  bool asked = false;
  const WindowShot result = shot.Run({"XY.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    if (!asked) {
      asked = true;
      ui::SendMessage(p.mainWindow, ui::WM_COMMAND, kCmdExitEnterXy, 0);
      ui::SendMessage(p.mainWindow, ui::WM_COMMAND, kCmdXyDeltas, 0);
      return false;
    }
    return XyPaneActive(p) && p.xy.crosshairShown;
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

TEST(XyPaneQt, TheSplitViewIsSaved) {
  QtWindowShot shot;
  WriteFixture("SPLIT.KVR", TwoWaves([](double a) { return 5000 * std::sin(a); },
                                     [](double a) { return 5000 * std::sin(3 * a); }, 400));
  bool asked = false;
  int stripHeight = 0;
  const WindowShot result = shot.Run({"SPLIT.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    if (!asked) {
      asked = true;
      for (ui::UINT id : {309u, 310u, 310u}) ui::SendMessage(p.mainWindow, ui::WM_COMMAND, id, 0);
      return false;
    }
    stripHeight = p.display.strips.stripHeight;
    return XyPaneActive(p) && p.display.layout.paneSixteenths == 10;
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
  EXPECT_GT(stripHeight, 40) << "both strips keep room above the pane";
}

}  // namespace
}  // namespace kx::pb::test
