// The XY pixel map, XY points, the trace following the limits, and its painting pixel-wise.
#include "playback/xy/xy_trace.h"

#include <gtest/gtest.h>

#include <vector>

#include "playback/xy/xy_painter.h"
#include "ui/draw/surface.h"

namespace kx::pb {
namespace {

TEST(XyPoint, DisplacementTable) {
  struct Case {
    int v;
    XyAxis axis;
    int expected;
  } cases[] = {
      {1000, {true, 0, 32768}, 1000},   // scale 1.0
      {1000, {true, 0, 16384}, 500},    // scale 0.5
      {100, {true, 50, 32768}, 200},    // offset 50 counts = 100 in the value's units
      {-3, {true, 0, 16384}, -2},       // rounds towards minus infinity
      {1000, {false, 7, 32768}, 0},     // unassigned axis
  };
  for (const Case& c : cases) EXPECT_EQ(XyAxisDisplacement(c.v, c.axis), c.expected) << c.v;
  // Pane 10 x 8: X to the right of W/2, Y upwards from H/2.
  EXPECT_EQ(XyPointOf(2, 3, {true, 0, 32768}, {true, 0, 32768}, 10, 8), (ui::Point{7, 1}));
}

TEST(XyPixelMap, CrossingSegmentsSurviveAnEraseAndGridBitsStay) {
  XyPixelMap map(5, 5);
  map.SetGrid(2, 2);
  map.Segment(0, 2, 4, 2, kXyDraw);  // horizontal
  map.Segment(2, 0, 2, 4, kXyDraw);  // vertical, crossing at (2, 2)
  EXPECT_EQ(map.cell(2, 2), 5u);
  map.Segment(0, 2, 4, 2, kXyErase);
  EXPECT_EQ(map.cell(2, 2), 3u);  // still trace, grid kept
  EXPECT_FALSE(map.IsTrace(0, 2));
  map.Segment(2, 0, 2, 4, kXyErase);
  EXPECT_EQ(map.cell(2, 2), 1u);
}

TEST(XyPixelMap, TwoHundredSegmentsOnOnePixelEraseCleanly) {
  XyPixelMap map(3, 3);
  map.SetGrid(1, 1);
  for (int i = 0; i < 200; ++i) map.Segment(1, 1, 1, 1, kXyDraw);
  EXPECT_EQ(map.cell(1, 1), 401u);
  for (int i = 0; i < 199; ++i) map.Segment(1, 1, 1, 1, kXyErase);
  EXPECT_TRUE(map.IsTrace(1, 1));
  map.Segment(1, 1, 1, 1, kXyErase);
  EXPECT_EQ(map.cell(1, 1), 1u);
}

TEST(XyPixelMap, PixelsOutsideThePaneAreSkipped) {
  XyPixelMap map(4, 4);
  map.Segment(-2, 1, 5, 1, kXyDraw);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(map.cell(x, 1), 2u) << x;
  EXPECT_EQ(map.TakeDirty(), (ui::Rect{0, 1, 4, 2}));
  EXPECT_TRUE(map.TakeDirty().isEmpty());
}

// Column c of a little fixture lies at (c mod 7, (3c) mod 6) on a 7 x 6 pane.
ui::Point FixturePoint(long c) { return {int(c % 7), int((3 * c) % 6)}; }

TEST(XyTrace, OneColumnIsAPointAndWideningDrawsOneSegment) {
  XyPixelMap map(7, 6);
  XyTrace trace;
  trace.Reset(map, 2, 2, 1);
  trace.Redraw(2, 2, FixturePoint, map);
  EXPECT_EQ(map.cell(2, 0), 2u);
  int traced = 0;
  for (std::uint32_t c : map.cells()) traced += c >= 2;
  EXPECT_EQ(traced, 1);
  trace.Redraw(2, 3, FixturePoint, map);  // (2, 0) to (3, 3): 4 pixels
  traced = 0;
  for (std::uint32_t c : map.cells()) traced += c >= 2;
  EXPECT_EQ(traced, 4);
  EXPECT_EQ(map.cell(2, 0), 2u);  // the point made way for the segment
  EXPECT_EQ(trace.first(), 2);
  EXPECT_EQ(trace.last(), 3);
}

TEST(XyTrace, DraggingALimitOutAndBackRestoresTheMap) {
  const struct {
    long first, last;
  } drags[] = {{0, 8}, {3, 4}, {-5, 12}, {4, 4}, {10, 20}, {1, 3}};
  XyPixelMap map(7, 6);
  map.SetGrid(3, 3);
  XyTrace trace;
  trace.Reset(map, 1, 3, -1);
  trace.Redraw(1, 3, FixturePoint, map);
  const std::vector<std::uint32_t> before = map.cells();
  for (const auto& d : drags) {
    trace.Redraw(d.first, d.last, FixturePoint, map);
    EXPECT_EQ(trace.first(), d.first);
    EXPECT_EQ(trace.last(), d.last);
  }
  EXPECT_EQ(map.cells(), before);
  trace.Redraw(1, 0, FixturePoint, map);  // no columns: all erased
  EXPECT_TRUE(trace.empty());
  for (std::uint32_t c : map.cells()) EXPECT_LT(c, 2u);
}

TEST(XyTrace, TheSlopeLineIsErasedWhenTheTraceMoves) {
  XyPixelMap map(7, 6);
  XyTrace trace;
  trace.Reset(map, 2, 3, 1);
  trace.Redraw(2, 3, FixturePoint, map);
  const std::vector<std::uint32_t> before = map.cells();
  trace.SetSlopeLine(std::pair{ui::Point{0, 5}, ui::Point{6, 5}}, map);
  EXPECT_TRUE(map.IsTrace(0, 5));
  EXPECT_FALSE(trace.Extend(2, 3, FixturePoint, map));  // nothing moved: the line stays
  EXPECT_TRUE(trace.slopeLineShown());
  trace.Redraw(2, 4, FixturePoint, map);
  EXPECT_FALSE(trace.slopeLineShown());
  trace.Redraw(2, 3, FixturePoint, map);
  EXPECT_EQ(map.cells(), before);
}

TEST(XyPainter, TraceGridAndBackgroundPixels) {
  XyPixelMap map(4, 3);
  map.SetGrid(0, 0);
  map.SetGrid(1, 1);
  map.Segment(1, 1, 3, 1, kXyDraw);
  constexpr ui::ColorRef kTrace = ui::RGB(255, 0, 0), kGrid = ui::RGB(0, 0, 255),
                         kPaper = ui::RGB(255, 255, 255);
  const XyColours colours{kTrace, kGrid, kPaper};
  for (bool gridShown : {true, false}) {
    ui::Surface surface = ui::Surface::colour(6, 5);
    ui::DC dc{surface};
    PlotXyTrace(dc, {1, 1}, map, {0, 0, 9, 9}, colours, gridShown);
    // Rows of the pane: T trace, G grid, . paper; the surface border stays black.
    const char* rows[] = {gridShown ? "G..." : "....", ".TTT", "...."};
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        std::uint32_t expected = 0;
        if (x >= 1 && x <= 4 && y >= 1 && y <= 3) {
          const char ch = rows[y - 1][x - 1];
          expected = ch == 'T' ? 0xFF0000u : ch == 'G' ? 0x0000FFu : 0xFFFFFFu;
        }
        EXPECT_EQ(surface.pixel(x, y), expected) << x << "," << y << " grid " << gridShown;
      }
    }
  }
}

}  // namespace
}  // namespace kx::pb
