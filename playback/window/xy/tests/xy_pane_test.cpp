// The XY pane in the window run in the test process: Exit/Enter XY shows the pane with its trace
// and takes it away keeping the lines of the pane; Deltas and Slopes from the menu on a fixture
// whose Y channel is three times its X channel; the areas of a closed trace against a plain
// breadth-first count; a limit line dragged out and back leaves the pixel map as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>

#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/scaling/display_setting_dialogs.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/xy/xy_axis_labels.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

constexpr double kSlope = 20.0 / 32768.0;  // the fixtures' calibration slope

class XyPane : public WindowRig {
 protected:
  // 2000 scans of two channels with the cursor on scan 1000, so that every shown column has data.
  static Fixture TwoChannels(const std::function<std::pair<int, int>(int)>& counts) {
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 800;  // wider than the status line needs: the window keeps it
    f.displayOptions = 0x01;  // Data Cursor
    f.cursorScan = 1000;
    for (int s = 0; s < 2000; ++s) {
      const auto [x, y] = counts(s);
      f.samples.push_back(static_cast<std::int16_t>(x * 4));
      f.samples.push_back(static_cast<std::int16_t>(y * 4));
    }
    return f;
  }
  // An ellipse: X = 4000 cos, Y = 4000 sin, one turn every 360 scans.
  static Fixture Circle() {
    return TwoChannels([](int s) {
      const double a = 2 * 3.14159265358979 * s / 360;
      return std::pair<int, int>(static_cast<int>(std::lround(4000 * std::cos(a))),
                                 static_cast<int>(std::lround(4000 * std::sin(a))));
    });
  }
  void Open(const Fixture& f) {
    WriteParameterFile();
    WriteFixture("XY.KVR", f);
    ASSERT_NE(Start({"XY.KVR"}), 0u);
  }
  void Command(ui::UINT id) {
    ui::SendMessage(window, ui::WM_COMMAND, id, 0);
    Pump();
  }
  bool Grayed(ui::UINT id) {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & (ui::MF_GRAYED | ui::MF_DISABLED)) != 0;
  }
  void Mouse(ui::UINT message, int x, int y) {
    ui::SendMessage(window, message, 0, static_cast<ui::LPARAM>((y << 16) | (x & 0xFFFF)));
    Pump();
  }
  // The limit lines and the cursor put where a test wants them, and the pane brought along.
  void SetLines(int left, int cursor, int right) {
    CursorState& c = p().display.cursor;
    c.leftLimit = left;
    c.cursorColumn = cursor;
    c.rightLimit = right;
    ui::InvalidateRect(window, nullptr, false);
    Pump();
  }
  std::vector<std::uint32_t> Cells() { return p().xy.map->cells(); }
  int StatusRow() { return p().display.layout.H + 2; }
  int ColumnX(int column) { return p().display.layout.readoutWidth + p().display.layout.halfW + column; }
};

TEST_F(XyPane, EnterAndLeaveKeepThePanesLines) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  EXPECT_TRUE(Grayed(kCmdXyDeltas));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  EXPECT_EQ(p().display.layout.paneSixteenths, 8);
  for (ui::UINT id : {802u, 803u, 804u, 806u}) EXPECT_FALSE(Grayed(id)) << id;
  EXPECT_TRUE(Grayed(kCmdXyAdjustArea)) << "nothing to adjust yet";
  int traced = 0;
  for (std::uint32_t cell : Cells()) traced += cell >= 2;
  EXPECT_GT(traced, 200) << "the ellipse is drawn";

  // The pane's pixels on the screen show the trace.
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = ClientPixels(window, w, h);
  const ui::Rect pane = XyPaneRect(p());
  int drawn = 0;
  for (int y = pane.top; y < pane.bottom; ++y)
    for (int x = pane.left; x < pane.right; ++x)
      drawn += p().xy.map->IsTrace(x - pane.left, y - pane.top) &&
               pixels[std::size_t(y) * w + x] != pixels[std::size_t(pane.top) * w + pane.left];
  EXPECT_GT(drawn, 150);

  SetLines(-50, 10, 60);
  p().mouse.activeLine = 2;
  Command(kCmdExitEnterXy);
  EXPECT_FALSE(XyPaneActive(p()));
  EXPECT_EQ(p().xy.map, nullptr);
  EXPECT_TRUE(Grayed(kCmdXyDeltas));
  const int hs = p().display.layout.halfW;
  EXPECT_EQ(p().display.cursor.leftLimit, -hs);
  EXPECT_EQ(p().display.cursor.rightLimit, hs - 1);
  EXPECT_EQ(p().mouse.activeLine, 0);

  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  EXPECT_EQ(p().display.cursor.leftLimit, -50);
  EXPECT_EQ(p().display.cursor.cursorColumn, 10);
  EXPECT_EQ(p().display.cursor.rightLimit, 60);
  EXPECT_EQ(p().mouse.activeLine, 2);
}

// With a pane, the whole-file view and the scrolled view each keep the limit lines and the active
// line the user placed in them: going from one to the other and back brings them back. A limit on
// the screen's edge stays on the edge of a window resized while its view is away.
TEST_F(XyPane, TheWholeFileAndTheScrolledViewEachKeepTheirLimitLines) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  const auto compression = [&](int button) {
    host.scriptDialog(ui::test::Script("COMPRESSBOX", {ui::test::Click(button)}));
    Command(kCmdCompression);
  };
  struct Lines {
    int left, right, active;
    bool operator==(const Lines&) const = default;
  };
  const auto shown = [&] {
    const CursorState& c = p().display.cursor;
    return Lines{c.leftLimit, c.rightLimit, p().mouse.activeLine};
  };
  const auto place = [&](Lines l) {
    SetLines(l.left, (l.left + l.right) / 2, l.right);
    p().mouse.activeLine = l.active;
  };
  ASSERT_GT(p().display.layout.K, 0);
  ASSERT_FALSE(FileFitsScreen(p().display.layout)) << "the fixture scrolls at compression 1";
  const Lines scrolled{-50, 60, 2}, whole{-30, 40, 1};
  place(scrolled);
  compression(kCompressionMaximum);
  ASSERT_TRUE(FileFitsScreen(p().display.layout));
  place(whole);
  compression(kCompressionOne);
  ASSERT_FALSE(FileFitsScreen(p().display.layout));
  EXPECT_EQ(shown(), scrolled) << "the scrolled view's lines come back";
  compression(kCompressionMaximum);
  EXPECT_EQ(shown(), whole) << "the whole-file view's lines come back";

  // The scrolled view's right limit on the edge, the window made wider in the whole-file view.
  const int oldHalf = p().display.layout.halfW;
  compression(kCompressionOne);
  place({-50, oldHalf - 1, 2});
  compression(kCompressionMaximum);
  ui::RECT r{};
  ui::GetWindowRect(window, &r);
  ui::MoveWindow(window, r.left, r.top, r.width() + 120, r.height(), true);
  Pump();
  const int newHalf = p().display.layout.halfW;
  ASSERT_GT(newHalf, oldHalf);
  compression(kCompressionOne);
  EXPECT_EQ(shown(), (Lines{-50, newHalf - 1, 2})) << "the edge line is on the new edge";
}

// Units/Division in an XY pane: the X channel's division is measured on the pane's width, the Y
// channel's on its height, and the titles say which axis it is. The dialog shows the units per 20
// pixels of the pane and applies what is typed; units wider than the smallest display scale (0.2)
// allows give that scale, and the dialog then shows the widest division the pane can have.
TEST_F(XyPane, UnitsPerDivisionOfTheXAndYChannelsAreTakenOnThePane) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  const int width = p().xy.map->width(), height = p().xy.map->height();
  ASSERT_NE(width, p().display.strips.stripHeight);
  ASSERT_NE(height, p().display.strips.stripHeight);
  // The units per division a scale shows on `pixels`, and the scale asked for by `units`.
  const auto shownUnits = [](double scale, int pixels) { return 20 * kSlope * 16384 / (pixels * scale); };
  const struct {
    int slot;
    const char* title;
    int pixels;
    double scaleAsked;  // what the typed units ask for
  } cases[] = {
      {0, "Channel 1 X Units/Division", width, 0.5},
      {1, "Channel 2 Y Units/Division", height, 0.5},
      {0, "Channel 1 X Units/Division", width, 0.1},  // below the smallest scale: 0.2 is taken
  };
  // Opens the dialog on `slot` and returns its title and the units shown, typing `typed` if any.
  const auto dialog = [&](int slot, const std::string& typed, std::string& title) {
    p().selectedSlot = slot;
    std::string units;
    host.scriptDialog(ui::test::Script("SCLDIVBOX", std::vector<std::string>{}));
    host.queueAction([&] {
      const ui::HWND d = ui::GetParent(ui::GetFocus());
      title = ui::GetWindowText(d);
      units = ui::GetDlgItemText(d, kDivisionUnits);
      if (!typed.empty()) host.typeChars(typed);
      host.pressKey(typed.empty() ? ui::VK_ESCAPE : ui::VK_RETURN);
    });
    Command(kCmdDivision);
    return std::strtod(units.c_str(), nullptr);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << ", scale asked " << c.scaleAsked);
    const double before = p().file.record(static_cast<unsigned>(c.slot)).displayScale;
    std::string title;
    const std::string text = std::to_string(shownUnits(c.scaleAsked, c.pixels));
    const double typed = std::strtod(text.c_str(), nullptr);
    const double shown = dialog(c.slot, text, title);
    EXPECT_EQ(title, c.title);
    EXPECT_NEAR(shown, shownUnits(before, c.pixels), 0.01 * shownUnits(before, c.pixels));
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    const double scale = p().file.record(static_cast<unsigned>(c.slot)).displayScale;
    EXPECT_NEAR(scale, std::max(0.2, 20 * kSlope * 16384 / (c.pixels * typed)), 1e-5);
    // Opened again, the dialog shows the division the pane now has.
    const double after = dialog(c.slot, "", title);
    EXPECT_NEAR(after, shownUnits(scale, c.pixels), 0.01 * shownUnits(scale, c.pixels));
  }
}

TEST_F(XyPane, DeltasAndSlopesOfALineThreeTimesSteeper) {
  // X rises 10 counts a scan within each 400 scans; Y is 3 X.
  ASSERT_NO_FATAL_FAILURE(Open(TwoChannels([](int s) {
    const int x = (s % 400 - 200) * 10;
    return std::pair<int, int>(x, 3 * x);
  })));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  // Columns -50 .. 60 are scans 950 .. 1060: X from -500 to 600 counts, Y from -1500 to 1800.
  SetLines(-50, 0, 60);
  Command(kCmdXyDeltas);
  ASSERT_EQ(p().xy.live.kind, 9);
  ASSERT_EQ(p().xy.marker.kind, 10);
  EXPECT_NEAR(*p().xy.live.value, 1100 * kSlope, 1e-12);
  EXPECT_NEAR(*p().xy.marker.value, 3300 * kSlope, 1e-12);

  // Without the time marker: the tangent at the cursor in both fields.
  Command(kCmdXySlopes);
  EXPECT_EQ(p().xy.live.kind, 8);
  EXPECT_EQ(p().xy.marker.kind, 9);
  EXPECT_NEAR(*p().xy.live.value, 3.0, 1e-12);
  EXPECT_NEAR(*p().xy.marker.value, 3.0, 1e-12);
  EXPECT_FALSE(p().xy.trace.slopeLineShown());

  // With the marker 30 scans after the cursor: least squares and two points, and the chord.
  p().timeMarkerOn = true;
  p().file.view.markerSample = (1000 + 30) * 2;
  Command(kCmdXySlopes);
  EXPECT_EQ(p().xy.live.kind, 7);
  EXPECT_EQ(p().xy.marker.kind, 8);
  EXPECT_NEAR(*p().xy.live.value, 3.0, 1e-12);
  EXPECT_NEAR(*p().xy.marker.value, 3.0, 1e-12);
  EXPECT_TRUE(p().xy.trace.slopeLineShown());

  // A strip without a channel: the message, nothing measured.
  p().display.strips.slotChannel[1] = 99;
  p().xy.live = {};
  Command(kCmdXyDeltas);
  EXPECT_EQ(LastBox(), "Y channel not assigned.");
  EXPECT_EQ(p().xy.live.kind, -1);
}

// Deltas and areas are sizes in the channels' engineering units, whichever way a channel's line
// or its display runs: on an ellipse of 4000 counts across each axis, a falling calibration
// line (with an offset) or a display scale turned over changes neither the deltas, worked out
// from the samples between the limit lines at compressions 1, 3 and 4, nor the area inside the
// trace, which comes near pi x 4000 x 4000 counts through both lines; a new area adds and its
// withdrawal takes away.
TEST_F(XyPane, DeltasAndAreasAreSizesWhicheverWayTheLinesAndTheDisplayRun) {
  struct Channel {
    float displayScale;
    double slope, intercept;
  };
  struct Case {
    const char* what;
    Channel x, y;
  };
  const Case cases[] = {
      {"rising lines", {1.0f, kSlope, 0.0}, {1.0f, 2 * kSlope, 0.0}},
      {"Y on a falling line with an offset", {1.0f, kSlope, 0.0}, {1.0f, -0.25, 1.5}},
      {"X on a falling line", {1.0f, -kSlope, 3.0}, {1.0f, 2 * kSlope, 0.0}},
      {"both falling", {1.0f, -kSlope, 0.0}, {1.0f, -0.25, 1.5}},
      {"Y shown upside down", {1.0f, kSlope, 0.0}, {-1.0f, 2 * kSlope, 0.0}},
      {"X shown the other way round", {-1.0f, kSlope, 0.0}, {1.0f, 2 * kSlope, 0.0}},
  };
  const auto counts = [](int s) {
    const double a = 2 * 3.14159265358979 * s / 360;
    return std::pair<int, int>(static_cast<int>(std::lround(4000 * std::cos(a))),
                               static_cast<int>(std::lround(4000 * std::sin(a))));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteParameterFile();
    WriteFixture("XY.KVR", TwoChannels(counts));
    {
      // The records from byte 110, 36 bytes each: display scale at +0, slope +8, intercept +16.
      std::fstream file("XY.KVR", std::ios::binary | std::ios::in | std::ios::out);
      for (int i = 0; i < 2; ++i) {
        const Channel& ch = i == 0 ? c.x : c.y;
        file.seekp(110 + 36 * i);
        file.write(reinterpret_cast<const char*>(&ch.displayScale), 4);
        file.seekp(110 + 36 * i + 8);
        file.write(reinterpret_cast<const char*>(&ch.slope), 8);
        file.write(reinterpret_cast<const char*>(&ch.intercept), 8);
      }
    }
    ASSERT_NE(Start({"XY.KVR"}), 0u);
    Command(kCmdExitEnterXy);
    ASSERT_TRUE(XyPaneActive(p()));

    // Deltas over columns -50 .. 60, compressed too: each column's value is the middle of its
    // scans' smallest and largest count.
    for (const int K : {1, 3, 4}) {
      SCOPED_TRACE("compression " + std::to_string(K));
      SetViewCompression(p(), window, K, 1);
      GoToSyncPosition(p(), window, 1000);
      SetLines(-50, 0, 60);
      Command(kCmdXyDeltas);
      double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
      for (int column = -50; column <= 60; ++column) {
        p().display.cursor.cursorColumn = column;
        const std::int64_t first = ComputeCursorOffset(p().display) / 2;
        int loX = 1 << 20, hiX = -loX, loY = loX, hiY = hiX;
        for (std::int64_t s = first; s < first + K; ++s) {
          const auto [x, y] = counts(int(s));
          loX = std::min(loX, x), hiX = std::max(hiX, x), loY = std::min(loY, y), hiY = std::max(hiY, y);
        }
        minX = std::min(minX, (loX + hiX) / 2.0), maxX = std::max(maxX, (loX + hiX) / 2.0);
        minY = std::min(minY, (loY + hiY) / 2.0), maxY = std::max(maxY, (loY + hiY) / 2.0);
      }
      p().display.cursor.cursorColumn = 0;
      ASSERT_EQ(p().xy.live.kind, 9);
      ASSERT_EQ(p().xy.marker.kind, 10);
      EXPECT_NEAR(*p().xy.live.value, (maxX - minX) * std::fabs(c.x.slope), 1e-9) << "DELTA X";
      EXPECT_NEAR(*p().xy.marker.value, (maxY - minY) * std::fabs(c.y.slope), 1e-9) << "DELTA Y";
    }
    SetViewCompression(p(), window, 1, 1);
    GoToSyncPosition(p(), window, 1000);

    // The whole turn between the lines; the crosshair to the ellipse's centre.
    const int halfW = p().display.layout.halfW;
    SetLines(-halfW, 0, halfW - 1);
    const ui::Rect pane = XyPaneRect(p());
    p().xy.freeCrosshair = ui::Point{pane.width() / 2, pane.height() / 2};
    p().xy.freeCursorColumn = CursorAbsoluteColumn(p());
    Command(kCmdXyArea);
    ASSERT_EQ(p().xy.live.kind, 6) << LastBox();
    const double ellipse = 3.14159265358979 * 4000 * 4000 * std::fabs(c.x.slope * c.y.slope);
    EXPECT_NEAR(*p().xy.live.value, ellipse, 0.08 * ellipse) << "NEWAREA";
    EXPECT_NEAR(*p().xy.marker.value, *p().xy.live.value, 1e-9 * ellipse) << "TOTAREA";
    Command(kCmdXyArea);
    EXPECT_LT(*p().xy.live.value, 0) << "the withdrawal";
    EXPECT_NEAR(*p().xy.marker.value, 0, 1e-9 * ellipse);
    ui::DestroyWindow(window);
    Pump();
  }
}

// Pixels 4-connected to (x, y) that no segment covers, counted in the test's own way.
int FreeRegion(const XyPixelMap& map, int x0, int y0) {
  std::vector<char> seen(std::size_t(map.width()) * map.height(), 0);
  std::deque<std::pair<int, int>> queue{{x0, y0}};
  int count = 0;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    if (x < 0 || y < 0 || x >= map.width() || y >= map.height()) continue;
    char& s = seen[std::size_t(y) * map.width() + x];
    if (s || map.IsTrace(x, y)) continue;
    s = 1;
    ++count;
    queue.insert(queue.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return count;
}

TEST_F(XyPane, AreaInsideTheTraceAndItsWithdrawalAndAdjustment) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  const ui::Rect pane = XyPaneRect(p());
  const int cx = pane.width() / 2, cy = pane.height() / 2;
  // The crosshair to the centre with a press beside it and a release on it (a move: the Data
  // Cursor stays on).
  Mouse(ui::WM_LBUTTONDOWN, pane.left + cx + 1, pane.top + cy);
  Mouse(ui::WM_MOUSEMOVE, pane.left + cx, pane.top + cy);
  Mouse(ui::WM_LBUTTONUP, pane.left + cx, pane.top + cy);
  ASSERT_TRUE(p().dataCursor);
  ASSERT_EQ(XyCrosshairTarget(p()), (ui::Point{cx, cy}));
  const int expected = FreeRegion(*p().xy.map, cx, cy);
  ASSERT_GT(expected, 1000);
  ASSERT_LT(expected, pane.width() * pane.height() / 2) << "inside the ellipse only";

  Command(kCmdXyArea);
  ASSERT_NE(p().xy.areas, nullptr);
  EXPECT_EQ(p().xy.areas->newArea(), expected);
  EXPECT_EQ(p().xy.live.kind, 6);
  EXPECT_FALSE(Grayed(kCmdXyAdjustArea));
  Command(kCmdXyArea);
  EXPECT_EQ(p().xy.areas->newArea(), -expected) << "the same point takes the area back";
  EXPECT_EQ(p().xy.areas->totalArea(), 0);

  Command(kCmdXyArea);
  Command(kCmdXyAdjustArea);
  EXPECT_GT(p().xy.areas->adjustedArea(), 0) << "half pixels of the boundary";
  EXPECT_EQ(p().xy.marker.kind, 7);
  EXPECT_TRUE(Grayed(kCmdXyArea));
  EXPECT_TRUE(Grayed(kCmdXyAdjustArea));
  Command(kCmdXyClearAreas);
  EXPECT_EQ(p().xy.areas->totalArea(), 0);
  EXPECT_FALSE(Grayed(kCmdXyArea));

  // Right after the pane comes back, before it was painted, the area is that of its trace.
  Command(kCmdExitEnterXy);
  ui::SendMessage(window, ui::WM_COMMAND, kCmdExitEnterXy, 0);
  p().xy.freeCrosshair = ui::Point{cx, cy};
  p().xy.freeCursorColumn = CursorAbsoluteColumn(p());
  ui::SendMessage(window, ui::WM_COMMAND, kCmdXyArea, 0);
  EXPECT_EQ(p().xy.areas->newArea(), expected);
  Pump();

  // The crosshair on a line pixel: the message.
  p().xy.freeCrosshair.reset();
  Command(kCmdXyArea);
  EXPECT_EQ(LastBox(), "Crosshair must not be on a line for area calculation.");
}

TEST_F(XyPane, ALimitLineDraggedOutAndBackRestoresThePixelMap) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  SetLines(-100, 0, 100);
  const std::vector<std::uint32_t> before = Cells();
  // Press on the left limit line in the status line, drag it inward, outward, back, release.
  Mouse(ui::WM_LBUTTONDOWN, ColumnX(-100), StatusRow());
  ASSERT_EQ(p().mouse.activeLine, 1);
  Mouse(ui::WM_MOUSEMOVE, ColumnX(-20), StatusRow());
  EXPECT_EQ(p().display.cursor.leftLimit, -20);
  EXPECT_NE(Cells(), before) << "segments left the trace";
  Mouse(ui::WM_MOUSEMOVE, ColumnX(-300), StatusRow());
  EXPECT_NE(Cells(), before) << "segments entered the trace";
  Mouse(ui::WM_MOUSEMOVE, ColumnX(-100), StatusRow());
  Mouse(ui::WM_LBUTTONUP, ColumnX(-100), StatusRow());
  EXPECT_EQ(p().display.cursor.leftLimit, -100);
  EXPECT_EQ(Cells(), before);
}

TEST_F(XyPane, ScrolledTraceEqualsOneDrawnAfreshAndScrollingBackRestoresIt) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  SetLines(-120, 0, 150);
  const std::vector<std::uint32_t> before = Cells();
  const auto scroll = [&](int code, int times) {
    for (int i = 0; i < times; ++i) ui::SendMessage(window, ui::WM_HSCROLL, static_cast<ui::WPARAM>(code), 0);
    Pump();
  };
  scroll(ui::SB_LINEDOWN, 3);
  scroll(ui::SB_PAGEDOWN, 1);
  const std::vector<std::uint32_t> scrolled = Cells();
  EXPECT_NE(scrolled, before);
  p().xy.resetPending = true;  // the same range drawn from nothing
  SetLines(-120, 0, 150);
  EXPECT_EQ(Cells(), scrolled);
  scroll(ui::SB_PAGEUP, 1);
  scroll(ui::SB_LINEUP, 3);
  EXPECT_EQ(Cells(), before);
}

// Columns before the first scan or after the last hold no samples. The trace is the line through
// the XY points of the columns with data between the limit lines, and Deltas and the tangent of
// Slopes are those of the samples stored there, with the lines past an end of the data: a short
// file shown whole, the end of a long file compressed by 3 (its last column one scan), the start
// of one expanded by 2, a long file shown whole. Lines with no data between them draw and measure
// nothing.
TEST_F(XyPane, ColumnsWithoutDataAreNeitherDrawnNorMeasured) {
  // Far from zero on both axes, so that a column read as 0 shows in every figure.
  const auto counts = [](std::int64_t s) {
    const double a = 2 * 3.14159265358979 * static_cast<double>(s) / 100;
    return std::pair<int, int>(static_cast<int>(std::lround(3000 + 1000 * std::cos(a))),
                               static_cast<int>(std::lround(2500 + 800 * std::sin(a))));
  };
  struct Case {
    const char* what;
    int scans;
    int compression;  // K, -E for an expanded display, 0 for the whole file on the screen
    int atScan;       // the view's scan, or -1 for the file's start-up view
  };
  const Case cases[] = {
      {"short file shown whole", 300, 1, -1},
      {"end of a long file, compressed by 3", 3001, 3, 3000},
      {"start of a long file, expanded by 2", 3001, -2, 0},
      {"long file shown whole", 3001, 0, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = TwoChannels([&](int s) { return counts(s); });
    f.samples.resize(std::size_t(c.scans) * 2);
    for (int s = 2000; s < c.scans; ++s) {
      const auto [x, y] = counts(s);
      f.samples[std::size_t(s) * 2] = static_cast<std::int16_t>(x * 4);
      f.samples[std::size_t(s) * 2 + 1] = static_cast<std::int16_t>(y * 4);
    }
    f.cursorScan = 0;
    ASSERT_NO_FATAL_FAILURE(Open(f));
    const int whole = static_cast<int>(CountScreens(p().display.layout));
    const int K = c.compression == 0 ? whole : std::max(c.compression, 1), E = std::max(-c.compression, 1);
    if (c.atScan >= 0) {
      SetViewCompression(p(), window, K, E);
      GoToSyncPosition(p(), window, c.atScan);
    }
    Command(kCmdExitEnterXy);
    ASSERT_TRUE(XyPaneActive(p()));
    ASSERT_EQ(p().display.layout.K, K);
    ASSERT_EQ(p().display.layout.E, E);
    const int halfW = p().display.layout.halfW;

    // The middle of each column's stored scans (x, y in counts), none for a column without data.
    CursorState& cursor = p().display.cursor;
    const auto stored = [&](int column) -> std::optional<std::pair<double, double>> {
      const CursorState saved = cursor;
      cursor.cursorColumn = column;
      const std::int64_t first = ComputeCursorOffset(p().display) / 2;
      cursor = saved;
      int loX = 1 << 20, hiX = -loX, loY = loX, hiY = hiX;
      for (std::int64_t s = std::max<std::int64_t>(first, 0); s < std::min<std::int64_t>(first + K, c.scans); ++s) {
        const auto [x, y] = counts(s);
        loX = std::min(loX, x), hiX = std::max(hiX, x), loY = std::min(loY, y), hiY = std::max(hiY, y);
      }
      if (loX > hiX) return std::nullopt;
      return std::pair<double, double>((loX + hiX) / 2.0, (loY + hiY) / 2.0);
    };
    std::vector<int> withData;
    for (int column = -halfW; column < halfW; ++column)
      if (stored(column)) withData.push_back(column);
    ASSERT_GT(withData.size(), 10u);
    ASSERT_TRUE(withData.front() > -halfW || withData.back() < halfW - 1) << "the lines reach past the data";

    // The trace: the segments between neighbouring columns with data, nothing more.
    SetLines(-halfW, withData.front(), halfW - 1);
    XyPixelMap expected(p().xy.map->width(), p().xy.map->height());
    for (std::size_t i = 1; i < withData.size(); ++i) {
      const ui::Point a = XyPointOfScreenColumn(p(), withData[i - 1]), b = XyPointOfScreenColumn(p(), withData[i]);
      expected.Segment(a.x, a.y, b.x, b.y, kXyDraw);
    }
    std::vector<std::uint32_t> drawn = Cells(), want = expected.cells();
    for (std::uint32_t& cell : drawn) cell >>= 1;
    for (std::uint32_t& cell : want) cell >>= 1;
    EXPECT_EQ(drawn, want) << "the trace holds the stored scans' points only";

    // Deltas: the extent of the stored samples between the lines.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int column : withData) {
      const auto [x, y] = *stored(column);
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    Command(kCmdXyDeltas);
    ASSERT_TRUE(p().xy.live.value && p().xy.marker.value);
    EXPECT_NEAR(*p().xy.live.value, (maxX - minX) * kSlope, 1e-9) << "DELTA X";
    EXPECT_NEAR(*p().xy.marker.value, (maxY - minY) * kSlope, 1e-9) << "DELTA Y";

    // The tangent at the last column with data inside the lines (else the first): its neighbour
    // on the data's side.
    const bool atRight = withData.back() < halfW - 1;
    const int at = atRight ? withData.back() : withData.front();
    const int beside = atRight ? at - E : at + E;
    SetLines(-halfW, at, halfW - 1);
    Command(kCmdXySlopes);
    const auto [x0, y0] = *stored(at);
    const auto [x1, y1] = *stored(beside);
    ASSERT_NE(x0, x1);
    ASSERT_EQ(p().xy.live.kind, 8);
    ASSERT_TRUE(p().xy.live.value) << "TNSLOPE";
    EXPECT_NEAR(*p().xy.live.value, (y1 - y0) / (x1 - x0), 1e-9);
    EXPECT_NEAR(*p().xy.marker.value, (y1 - y0) / (x1 - x0), 1e-9);

    // Lines with no data between them: no trace, no deltas.
    if (withData.front() > -halfW) {
      SetLines(-halfW, -halfW, withData.front() - 1);
      const std::vector<std::uint32_t> cells = Cells();
      EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](std::uint32_t cell) { return cell >= 2; }), 0);
      Command(kCmdXyDeltas);
      EXPECT_FALSE(p().xy.live.value);
      EXPECT_FALSE(p().xy.marker.value);
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

TEST_F(XyPane, APaneWhoseMapCannotBeHadIsMadeSmaller) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  const std::size_t full = Cells().size() * sizeof(std::uint32_t);
  Command(kCmdExitEnterXy);
  p().xy.memoryLimit = full - 1;
  Command(kCmdExitEnterXy);
  EXPECT_EQ(LastBox(), "Not enough memory for a larger XY bottom pane.");
  EXPECT_GT(p().display.layout.paneSixteenths, 0);
  EXPECT_LT(p().display.layout.paneSixteenths, 8);
  ASSERT_TRUE(XyPaneActive(p()));
  EXPECT_LE(Cells().size() * sizeof(std::uint32_t), full - 1);
}

// With Caps Lock on the arrow keys move the crosshair by a pixel (Up and Down only while Scroll
// Lock is off) and leave the cursor line; with it off Left moves the cursor line again.
TEST_F(XyPane, ArrowKeysWithCapsLockMoveTheCrosshair) {
  ASSERT_NO_FATAL_FAILURE(Open(Circle()));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  struct Locks {
    ~Locks() {
      ui::SetKeyToggled(ui::VK_CAPITAL, false);
      ui::SetKeyToggled(ui::VK_SCROLL, false);
    }
  } locks;
  const auto key = [&](ui::UINT vk) {
    ui::SendMessage(window, ui::WM_KEYDOWN, vk, 0);
    ui::SendMessage(window, ui::WM_KEYUP, vk, 0);
    Pump();
  };
  const ui::Point at = XyCrosshairTarget(p());
  const int cursor = p().display.cursor.cursorColumn;
  ui::SetKeyToggled(ui::VK_CAPITAL, true);
  key(ui::VK_LEFT);
  key(ui::VK_UP);
  ui::Point now = XyCrosshairTarget(p());
  EXPECT_EQ(now.x, at.x - 1);
  EXPECT_EQ(now.y, at.y - 1);
  key(ui::VK_RIGHT);
  key(ui::VK_RIGHT);
  key(ui::VK_DOWN);
  now = XyCrosshairTarget(p());
  EXPECT_EQ(now.x, at.x + 1);
  EXPECT_EQ(now.y, at.y);
  EXPECT_EQ(p().display.cursor.cursorColumn, cursor) << "the cursor line stays";
  ui::SetKeyToggled(ui::VK_SCROLL, true);
  key(ui::VK_DOWN);
  EXPECT_EQ(XyCrosshairTarget(p()).y, at.y) << "Scroll Lock keeps Up and Down off the crosshair";
  ui::SetKeyToggled(ui::VK_SCROLL, false);
  ui::SetKeyToggled(ui::VK_CAPITAL, false);
  key(ui::VK_LEFT);
  EXPECT_EQ(p().display.cursor.cursorColumn, cursor - 1);
}

// Ctrl+Q in a comment field types the date and time of the cursor's sample; with the crosshair
// put on the XY point of another column, of that column's sample.
TEST_F(XyPane, CtrlQTypesTheTimeOfTheSampleUnderTheCrosshair) {
  setenv("TZ", "UTC", 1);
  tzset();
  // A diagonal line steep enough that every column between the limits has its own point.
  ASSERT_NO_FATAL_FAILURE(Open(TwoChannels([](int s) {
    const int x = std::clamp((s - 1000) * 100, -8000, 8000);
    return std::pair<int, int>(x, x / 2);
  })));
  Command(kCmdExitEnterXy);
  ASSERT_TRUE(XyPaneActive(p()));
  SetLines(-50, 0, 60);
  const auto typedTime = [&] {
    host.queueAction([&] {
      host.keyDown(ui::VK_CONTROL);
      host.pressKey('Q');
      host.keyUp(ui::VK_CONTROL);
      host.pressKey(ui::VK_RETURN);
    });
    host.scriptDialog(ui::test::Script("COMMENTBOX", std::vector<std::string>{}));
    std::string text;
    EXPECT_EQ(ShowCommentDialog(window, text, 80, "Hard Copy Comment", "Hard Copy Comment ="), 1);
    return text;
  };
  EXPECT_EQ(typedTime(), "09-13-20 12:28:20") << "the crosshair on the cursor's point: scan 1000";

  // The crosshair to the point of column 30 (a press beside it, the release on it).
  const ui::Rect pane = XyPaneRect(p());
  const ui::Point q = XyPointOfScreenColumn(p(), 30);
  ASSERT_NE(q, XyPointOfScreenColumn(p(), 0));
  Mouse(ui::WM_LBUTTONDOWN, pane.left + q.x + 1, pane.top + q.y);
  Mouse(ui::WM_MOUSEMOVE, pane.left + q.x, pane.top + q.y);
  Mouse(ui::WM_LBUTTONUP, pane.left + q.x, pane.top + q.y);
  ASSERT_EQ(XyCrosshairTarget(p()), q);
  ASSERT_EQ(p().display.cursor.cursorColumn, 0) << "the cursor line stays";
  EXPECT_EQ(typedTime(), "09-13-20 12:28:23") << "scan 1030";
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// The axis texts of the pane's label margins: the values at the plot's edges follow the
// channel's display scale, offset and calibration; Units/Division puts the units per 20-pixel
// division across the pane in place of the X edge values.
TEST(XyAxisLabels, EdgeValuesMiddleValueAndUnits) {
  struct Case {
    float scale, offset;
    double intercept;
    bool xAxis, perDivision;
    int extent;
    const char *low, *high, *middle, *units;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 0.0, true, false, 400, "-5.0000", "5.0000", "", "Volt/"},
      {2.0f, 0.125f, 0.0, true, false, 400, "-3.7500", "1.2500", "", "Volt/"},
      {1.0f, 0.0f, 1.0, false, false, 200, "-4.0000", "6.0000", "1.0000", "Volt"},
      {2.0f, 0.125f, 0.0, false, false, 200, "-3.7500", "1.2500", "-1.2500", "Volt"},
      // 20 x 10 V / 400 pixels per division at scale 1, and half of it at scale 2.
      {1.0f, 0.0f, 0.0, true, true, 400, "0.5000", "0.5000", "", "Volt/DIV"},
      {2.0f, 0.0f, 0.0, true, true, 400, "0.2500", "0.2500", "", "Volt/DIV"},
  };
  for (const Case& c : cases) {
    ChannelRecord r{};
    r.displayScale = c.scale;
    r.displayOffset = c.offset;
    r.calSlope = kSlope;
    r.calIntercept = c.intercept;
    std::copy_n("Volt", 4, r.unitTag);
    const XyAxisTexts t = XyAxisTextsFor(r, 4, c.xAxis, c.perDivision, c.extent);
    const std::string where = "scale " + std::to_string(c.scale) + (c.xAxis ? " X" : " Y") + (c.perDivision ? " /DIV" : "");
    EXPECT_EQ(t.low, c.low) << where;
    EXPECT_EQ(t.high, c.high) << where;
    EXPECT_EQ(t.middle, c.middle) << where;
    EXPECT_EQ(t.units, c.units) << where;
  }
}

}  // namespace
}  // namespace kx::pb::test
