// The spectrum pane under the Qt host (offscreen): a DFT of a sinusoid taken from the menu
// command once the display is full and its inverse shown in strip 2, the window with its lower
// pane saved as a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/tests/support/qt_window_shot.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

// Drives a real window through QtWindowShot and has its picture taken once a callback says the
// screen is ready. The callback gives one step of work and returns false to let the window carry
// it out, or returns true to finish. Its progress lives in captured locals, which outlast each
// call and bring the figures out to the checks after Run.
TEST(SpectrumPaneQt, ShowsTheSpectrumInTheLowerPane) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = 0x01;  // grid
  for (int s = 0; s < 4000; ++s) {
    // Periods of 32 and 8 scans fit 8 and 32 whole times into 256 points, so the components fall
    // on bins 8 and 32.
    const double v = 3000 * std::sin(2 * std::numbers::pi * s / 32) + 600 * std::sin(2 * std::numbers::pi * s / 8);
    f.samples.push_back(static_cast<std::int16_t>(std::lround(v) * 4));
    // The ramp runs from -4000 to 3960; times 4 that is -16000 to 15840, which still fits 16 bits.
    f.samples.push_back(static_cast<std::int16_t>(((s % 200) * 40 - 4000) * 4));
  }
  f.cursorScan = 1000;
  WriteFixture("SINE.KVR", f);

  bool asked = false;
  int points = 0;
  const WindowShot result = shot.Run({"SINE.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    if (!asked) {
      asked = true;
      // Both limit columns count, so 0 to 255 gives the 256 points expected below.
      p.display.cursor.leftLimit = 0;
      p.display.cursor.rightLimit = 255;
      DoMenuCommand(p, p.mainWindow, kCmdDft);
      return false;
    }
    if (!SpectrumShown(p)) return false;
    points = p.spectrum.state.points;
    if (!p.display.strips.transformInSlot1) {
      DoMenuCommand(p, p.mainWindow, kCmdInverseTransform);  // the inverse in strip 2
      return false;
    }
    return true;
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_EQ(points, 256);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

TEST(SpectrumPaneQt, AClickAndTheArrowKeysPutTheFrequencyCursorOnABinOverTheGrid) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 1;
  f.strips = 1;
  f.plotWidth = 512;
  f.displayOptions = 0x01;   // Data Cursor
  f.displayOptions2 = 0x01 | 0x04;  // grid, limit and frequency display
  for (int s = 0; s < 4000; ++s)
    f.samples.push_back(static_cast<std::int16_t>(std::lround(3000 * std::sin(2 * std::numbers::pi * s / 16)) * 4));
  f.cursorScan = 1000;
  WriteFixture("SINE.KVR", f);

  int step = 0, bin = -1;
  const WindowShot result = shot.Run({"SINE.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    const ui::HWND w = p.mainWindow;
    switch (step++) {
      case 0:
        p.display.cursor.leftLimit = 0;
        p.display.cursor.rightLimit = 255;
        DoMenuCommand(p, w, kCmdDft);
        return false;
      case 1: {
        if (!SpectrumShown(p)) {
          // The switch has already advanced step to 2; setting it back to 1 makes the next call
          // wait here again.
          step = 1;
          return false;
        }
        // A click on bin 40's group, then two steps to the left.
        const ui::Rect pane = SpectrumPaneRect(p);
        // One pixel past the column's edge lands inside the group. The sinusoid's own peak is at
        // bin 256 / 16 = 16, far from the bin clicked.
        const int x = pane.left + ColumnOfBin(p.spectrum.state.view, 40) + 1, y = pane.top + 10;
        ui::SendMessage(w, ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(x, y));
        ui::SendMessage(w, ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(x, y));
        ui::SendMessage(w, ui::WM_KEYDOWN, ui::VK_LEFT, 0);
        ui::SendMessage(w, ui::WM_KEYDOWN, ui::VK_LEFT, 0);
        return false;
      }
      default:
        // The cursor is kept as a column, so it is turned back into a bin: 40 less two arrow
        // presses is 38.
        bin = BinAtColumn(p.spectrum.state.view, p.spectrum.state.view.cursorX);
        return true;
    }
  });
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_EQ(bin, 38);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

}  // namespace
}  // namespace kx::pb::test
