// The spectrum pane under the Qt host (offscreen): a DFT of a sinusoid taken from the menu
// command once the display is full and its inverse shown in strip 2, the window with its lower
// pane saved as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/commands.h"
#include "playback/window/spectrum_pane.h"
#include "playback/window/tests/support/qt_window_shot.h"

namespace kx::pb::test {
namespace {

TEST(SpectrumPaneQt, ShowsTheSpectrumInTheLowerPane) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = 0x01;  // grid
  for (int s = 0; s < 4000; ++s) {
    const double v = 3000 * std::sin(2 * std::numbers::pi * s / 32) + 600 * std::sin(2 * std::numbers::pi * s / 8);
    f.samples.push_back(static_cast<std::int16_t>(std::lround(v) * 4));
    f.samples.push_back(static_cast<std::int16_t>(((s % 200) * 40 - 4000) * 4));
  }
  f.cursorScan = 1000;
  WriteFixture("SINE.KVR", f);

  bool asked = false;
  int points = 0;
  const WindowShot result = shot.Run({"SINE.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    if (!asked) {
      asked = true;
      p.display.cursor.leftLimit = 0;
      p.display.cursor.rightLimit = 255;
      DoMenuCommand(p, p.mainWindow, 701);
      return false;
    }
    if (!SpectrumShown(p)) return false;
    points = p.spectrum.state.points;
    if (!p.display.strips.transformInSlot1) {
      DoMenuCommand(p, p.mainWindow, 709);  // the inverse in strip 2
      return false;
    }
    return true;
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_EQ(points, 256);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

}  // namespace
}  // namespace kx::pb::test
