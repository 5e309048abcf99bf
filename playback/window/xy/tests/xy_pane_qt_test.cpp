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
#include "playback/display/raster_modes.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

// After the program's headers: Qt's keywords would change their "slots".
#include <QImage>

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

// The pane's label margins with Data Display on or off: the picture, the pane's rectangle and
// the text height.
struct MarginShot {
  QImage image;
  ui::Rect pane{};
  int textHeight = 0;
  ui::ColorRef background = 0;
  int top = 0;  // picture row of the client area's top
};

// `switchOff`: Data Display is turned off from the menu once the labels are shown.
MarginShot PaneMargins(bool dataDisplay, bool switchOff = false) {
  QtWindowShot shot;
  Fixture f = TwoWaves([](double a) { return 4000 * std::cos(a); }, [](double a) { return 3000 * std::sin(a); }, 360);
  if (dataDisplay) f.displayOptions |= 0x02;
  WriteFixture("XY.KVR", f);
  MarginShot m;
  bool asked = false;
  int client = 0;
  const WindowShot result = shot.Run({"XY.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    if (!asked) {
      asked = true;
      ui::SendMessage(p.mainWindow, ui::WM_COMMAND, kCmdExitEnterXy, 0);
      return false;
    }
    if (!XyPaneActive(p)) return false;
    if (switchOff) {
      switchOff = false;
      ui::SendMessage(p.mainWindow, ui::WM_COMMAND, kCmdDataDisplay, 0);
    }
    m.pane = XyPaneRect(p);
    m.textHeight = p.display.layout.textHeight;
    m.background = IndexColour(p.display.modes.background);
    client = p.display.layout.clientHeight;
    return true;
  });
  EXPECT_TRUE(result.saved);
  m.image = QImage(QString::fromStdString(result.png));
  // The picture holds the menu bar above the client area.
  m.top = m.image.height() - client;
  return m;
}

// Pixels of the picture inside the rectangle that are not the background.
int Inked(const MarginShot& m, int left, int top, int right, int bottom) {
  const QRgb background = qRgb(ui::GetRValue(m.background), ui::GetGValue(m.background), ui::GetBValue(m.background));
  int n = 0;
  for (int y = std::max(top + m.top, 0); y < std::min(bottom + m.top, m.image.height()); ++y)
    for (int x = std::max(left, 0); x < std::min(right, m.image.width()); ++x)
      if ((m.image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++n;
  return n;
}

TEST(XyPaneQt, TheAxesAreLabelledBesideThePlotWithDataDisplayOn) {
  const MarginShot on = PaneMargins(true);
  ASSERT_FALSE(on.image.isNull());
  const ui::Rect& pane = on.pane;
  const int h = on.textHeight, middle = (pane.top + pane.bottom) / 2;
  ASSERT_GT(pane.height(), 5 * h);
  // X: the unit turned in a column against the plot's left edge and beside its right edge.
  EXPECT_GT(Inked(on, pane.left - h, middle - h, pane.left, middle + h), 10) << "X unit at the left edge";
  EXPECT_GT(Inked(on, pane.right, middle - h, on.image.width(), middle + h), 10) << "X unit at the right edge";
  // Y: the values at the plot's top and bottom rows, left of the turned column.
  EXPECT_GT(Inked(on, 0, pane.top, pane.left - h, pane.top + h), 10) << "Y top value";
  EXPECT_GT(Inked(on, 0, pane.bottom - h, pane.left - h, pane.bottom), 10) << "Y bottom value";

  const MarginShot off = PaneMargins(false);
  EXPECT_EQ(Inked(off, 0, pane.top, pane.left, pane.bottom), 0) << "no labels with Data Display off";
  EXPECT_EQ(Inked(off, pane.right, pane.top, off.image.width(), pane.bottom), 0);
  const MarginShot turnedOff = PaneMargins(true, true);
  EXPECT_EQ(Inked(turnedOff, 0, pane.top, pane.left, pane.bottom), 0) << "the labels go with Data Display";
  EXPECT_EQ(Inked(turnedOff, pane.right, pane.top, turnedOff.image.width(), pane.bottom), 0);
}

}  // namespace
}  // namespace kx::pb::test
