// Lines without end point, rectangles with exclusive right/bottom, exclusive-or overlays that
// restore the picture when drawn twice, clipping (lines from far outside walk only their visible
// part), polygons and scrolling.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ui/draw/draw_dc.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

using testing::patternedSurface;

// Draws lines, rectangles, polygons, text and scrolls through a DC on small in-memory surfaces and
// compares the pixels with a picture worked out from coordinates or copied beforehand. The
// row-by-row list of non-white pixels made here serves the end-point test, which clears its
// surface to white first. Overlay and scroll tests start from a patterned surface, so that
// misplaced or unrestored pixels show up. The test of lines from far outside takes an unclipped
// step-by-step walk and applies pen width, dashes and clip to it to get its expected picture.
std::vector<Point> inked(const Surface& s) {
  std::vector<Point> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y) != 0xFFFFFF) out.push_back({x, y});
  return out;
}

TEST(Shapes, LinesLeaveOutTheirEndPoint) {
  struct Case { Point a, b; int pixels; Point last; };
  // The pixel count is the longer of the two distances: (5, 2) to (0, 2) paints x 5 down to 1. A
  // line to its own start paints nothing.
  const Case cases[] = {
      {{0, 0}, {5, 0}, 5, {4, 0}}, {{5, 2}, {0, 2}, 5, {1, 2}}, {{3, 0}, {3, 4}, 4, {3, 3}},
      {{0, 0}, {4, 4}, 4, {3, 3}}, {{1, 1}, {1, 1}, 0, {}},
  };
  for (const Case& c : cases) {
    Surface s(8, 8);
    s.clear(0xFFFFFF);
    DC dc(s);
    dc.moveTo(c.a.x, c.a.y);
    dc.lineTo(c.b.x, c.b.y);
    const auto px = inked(s);
    ASSERT_EQ(int(px.size()), c.pixels);
    if (c.pixels) {
      EXPECT_EQ(s.pixel(c.last.x, c.last.y), 0u);
      EXPECT_EQ(s.pixel(c.b.x, c.b.y), 0xFFFFFFu);
      EXPECT_EQ(s.pixel(c.a.x, c.a.y), 0u);
    }
    // The position moves to the end point although that pixel is not painted, so a following
    // lineTo starts by painting it.
    EXPECT_EQ(dc.getCurrentPosition(), c.b);
  }
}

TEST(Shapes, RectanglesExcludeRightAndBottomEdges) {
  Surface s(10, 10);
  s.clear(0xFFFFFF);
  DC dc(s);
  dc.selectBrush(Brush::solid(RGB(0xAA, 0, 0)));
  dc.rectangle(1, 2, 6, 5);  // outline on x = 1 and 5, y = 2 and 4; inside red
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 1 && x < 6 && y >= 2 && y < 5;
      const bool edge = inside && (x == 1 || x == 5 || y == 2 || y == 4);
      const std::uint32_t want = !inside ? 0xFFFFFF : edge ? 0x000000 : 0xAA0000;
      EXPECT_EQ(s.pixel(x, y), want) << x << "," << y;
    }
  // The fill covers x 0 to 2 and y 0 to 1. Since (2, 2) is already black from the rectangle's top
  // edge, it is (0, 2) that shows the fill stopping above row 2.
  dc.fillRect({0, 0, 3, 2}, Brush::solid(RGB(0, 0, 0)));
  EXPECT_EQ(s.pixel(2, 1), 0u);
  EXPECT_EQ(s.pixel(3, 1), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(2, 2), 0u);  // outline from before
  EXPECT_EQ(s.pixel(0, 2), 0xFFFFFFu);
}

TEST(Shapes, ExclusiveOrOverlaysDrawnTwiceRestoreThePicture) {
  const Surface original = patternedSurface(40, 30);
  Surface s = original;
  DC dc(s);
  dc.setROP2(R2_XORPEN);
  dc.selectPen(Pen{PS_SOLID, 1, RGB(0xFF, 0x55, 0xAA)});
  // Shapes may cross within one call: a pixel hit n times in the first call is hit n times in the
  // second, and an even number of exclusive-ors gives the old value back.
  auto overlay = [&] {
    for (const auto& l : std::vector<std::pair<Point, Point>>{
             {{0, 0}, {39, 29}}, {{39, 0}, {0, 29}}, {{3, 25}, {37, 2}}, {{10, 0}, {12, 29}},
             {{-5, 10}, {60, 12}}}) {
      dc.moveTo(l.first.x, l.first.y);
      dc.lineTo(l.second.x, l.second.y);
    }
    // A rubber band: four line segments that meet without overlapping.
    dc.moveTo(5, 5);
    dc.lineTo(30, 5);
    dc.lineTo(30, 20);
    dc.lineTo(5, 20);
    // The closing segment leaves (5, 5) to the first one; if both painted it, the exclusive-or
    // would cancel and the corner would be missing.
    dc.lineTo(5, 5);
    dc.polyline({{2, 28}, {20, 15}, {38, 28}});
    dc.drawFocusRect({7, 3, 33, 27});
    dc.invertRect({12, 12, 18, 16});
  };
  overlay();
  EXPECT_FALSE(s == original);
  overlay();
  EXPECT_TRUE(s == original);
  // The same with a clip box and a window origin.
  dc.setWindowOrg(-3, 2);
  dc.intersectClipRect({0, 0, 20, 15});
  overlay();
  EXPECT_FALSE(s == original);
  overlay();
  EXPECT_TRUE(s == original);
}

TEST(Shapes, FocusRectangleIsDottedAndWithinItsBounds) {
  Surface s(12, 8);
  DC dc(s);
  dc.drawFocusRect({2, 1, 10, 6});
  int inverted = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      if (s.pixel(x, y)) {
        ++inverted;
        EXPECT_TRUE(x >= 2 && x < 10 && y >= 1 && y < 6);
        EXPECT_TRUE(x == 2 || x == 9 || y == 1 || y == 5);
        EXPECT_EQ((x + y) % 2, 0);
      }
  // The border has 2 * 8 + 2 * 5 - 4 = 22 pixels, and x + y is even on half of them.
  EXPECT_EQ(inverted, 11);
}

TEST(Shapes, ClippingKeepsDrawingInsideTheClipBox) {
  Surface s(20, 20);
  DC dc(s);
  dc.intersectClipRect({5, 5, 10, 10});
  EXPECT_EQ(dc.getClipBox(), (Rect{5, 5, 10, 10}));
  // The fill whitens the whole box; the line and the text reach beyond it and would leave white
  // pixels outside if they escaped the clip.
  dc.fillRect({0, 0, 20, 20}, Brush::solid(RGB(0xFF, 0xFF, 0xFF)));
  dc.selectPen(Pen{PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF)});
  dc.moveTo(0, 0);
  dc.lineTo(20, 20);
  dc.setTextColor(RGB(0xFF, 0xFF, 0xFF));
  dc.textOut(0, 0, "WWWW");
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(s.pixel(x, y) != 0, x >= 5 && x < 10 && y >= 5 && y < 10) << x << "," << y;
  EXPECT_EQ(dc.setPixel(0, 0, RGB(1, 2, 3)), 0xFFFFFFFFu);
}

TEST(Shapes, FilledTriangleCoversPixelCentresInside) {
  Surface s(12, 12);
  DC dc(s);
  // With a null pen no outline adds pixels along the edges, so the fill rule is tested by itself.
  dc.selectPen(Pen{PS_NULL, 1, 0});
  dc.selectBrush(Brush::solid(RGB(0xFF, 0xFF, 0xFF)));
  dc.polygon({{0, 0}, {10, 0}, {0, 10}});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // This reduces to x + y < 9: row 0 runs to x = 8, and a centre exactly on the slanted edge,
      // as at (9, 0), counts as outside.
      const bool inside = x + 0.5 < 10 - (y + 0.5) && y < 10;
      EXPECT_EQ(s.pixel(x, y) != 0, inside) << x << "," << y;
    }
}

TEST(Shapes, ScrollMovesPixelsAndReturnsTheUncoveredArea) {
  const Surface original = patternedSurface(30, 10);
  Surface s = original;
  s.setWindowStore(true);
  DC dc(s);
  const Rect plot{4, 1, 24, 9};
  const auto uncovered = dc.scrollDC(-5, 0, &plot, &plot);
  ASSERT_EQ(uncovered.size(), 1u);
  EXPECT_EQ(uncovered[0], (Rect{19, 1, 24, 9}));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) {
      // Columns 4 to 18 take the pixel five to their right; columns 19 to 23 keep their old
      // pixels, because the scroll reports that area but does not clear it.
      const bool moved = plot.contains(x, y) && x < 19;
      EXPECT_EQ(s.pixel(x, y), original.pixel(moved ? x + 5 : x, y)) << x << "," << y;
    }
  EXPECT_EQ(s.counters().scrolls, 1u);
}

TEST(Shapes, ScrollAndBlitWithinOneSurfaceInEveryDirection) {
  const Surface original = patternedSurface(24, 16);
  for (const Point d : {Point{3, 0}, Point{-3, 0}, Point{0, 2}, Point{0, -2}, Point{2, -3}, Point{-1, 4}}) {
    Surface s = original;
    DC dc(s);
    const auto uncovered = dc.scrollDC(d.x, d.y, nullptr, nullptr);
    int uncoveredArea = 0;
    for (const Rect& r : uncovered) uncoveredArea += r.width() * r.height();
    // For (2, -3) this is 384 - 22 * 13 = 98; returned rectangles that overlapped in the corner
    // would add up to more.
    EXPECT_EQ(uncoveredArea, 24 * 16 - (24 - std::abs(d.x)) * (16 - std::abs(d.y)));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x)
        if (original.bounds().contains(x - d.x, y - d.y)) {
          ASSERT_EQ(s.pixel(x, y), original.pixel(x - d.x, y - d.y)) << d.x << "," << d.y;
        }
    // The same move as a blit of the surface onto itself (the plot's mirror copy).
    Surface b = original;
    DC bdc(b);
    // Source and target overlap, so copying in the wrong order would read pixels that were already
    // overwritten.
    bdc.bitBlt(d.x, d.y, 24, 16, &bdc, 0, 0, SRCCOPY);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x)
        if (original.bounds().contains(x - d.x, y - d.y)) {
          ASSERT_EQ(b.pixel(x, y), original.pixel(x - d.x, y - d.y)) << d.x << "," << d.y;
        }
  }
}

TEST(Shapes, CountersTellHowMuchWasDrawn) {
  Surface plot(64, 20);
  Surface window(64, 20);
  window.setWindowStore(true);
  std::vector<std::string> log;
  window.setDrawLog(&log);
  DC pdc(plot), wdc(window);
  pdc.fillRect({0, 0, 64, 20}, Brush::solid(RGB(0, 0, 0xAA)));
  wdc.bitBlt(48, 0, 16, 20, &pdc, 48, 0, SRCCOPY);
  wdc.bitBlt(60, 0, 16, 20, &pdc, 60, 0, SRCCOPY);  // clipped to 4 columns
  EXPECT_EQ(plot.counters().fills, 1u);
  EXPECT_EQ(plot.counters().pixelsWritten, 64u * 20u);
  EXPECT_EQ(window.counters().blits, 2u);
  // The first blit writes 16 columns and the clipped second one 4, each 20 high; pixels clipped
  // away are not counted.
  EXPECT_EQ(window.counters().pixelsToWindow, 20u * 20u);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Blt 48,0 16x20 rop=CC0020");
}

namespace clipped {

// The pixels of a whole line as one step after another gives them (end point left out), with
// each pixel's number from the start: the picture a clipped line must match.
std::vector<std::pair<Point, long long>> wholeLine(Point a, Point b) {
  std::vector<std::pair<Point, long long>> out;
  long long x = a.x, y = a.y;
  // The coordinates are widened before subtracting, since the distance between two ints can exceed
  // the range of int.
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = std::llabs(static_cast<long long>(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  long long err = 2 * minor - major;
  for (long long i = 0; i < major; ++i) {
    out.push_back({{static_cast<int>(x), static_cast<int>(y)}, i});
    // The minor step is taken only above zero, so a tie stays on the old row or column: (0, 0) to
    // (4, 2) gives (0, 0), (1, 0), (2, 1), (3, 1).
    if (err > 0) {
      (xMajor ? y : x) += xMajor ? sy : sx;
      err -= 2 * major;
    }
    err += 2 * minor;
    (xMajor ? x : y) += xMajor ? sx : sy;
  }
  return out;
}

}  // namespace clipped

// Lines that start or end far outside the surface (or the clip box) are drawn only where they
// are visible, with exactly the pixels of the whole line there, dashes in step with the start.
TEST(Shapes, LinesFromFarOutsideDrawExactlyTheirVisiblePixels) {
  struct Case { Point a, b; int style; int width; Rect clip; };
  const Rect none{0, 0, 64, 48};
  const Case cases[] = {
      {{-100000, -33333}, {100003, 33350}, PS_SOLID, 1, none},
      {{150000, 20}, {-7, 21}, PS_SOLID, 1, none},
      {{30, -90001}, {33, 90000}, PS_SOLID, 1, none},
      {{63, 47}, {-40000, -39999}, PS_SOLID, 1, none},
      {{-5000, 100}, {5000, -60}, PS_SOLID, 1, {10, 5, 50, 40}},
      {{-20011, 3}, {20000, 44}, PS_DASHDOT, 1, none},
      {{40, 70000}, {20, -70000}, PS_DOT, 1, {8, 8, 56, 40}},
      {{-30000, -10}, {30000, 60}, PS_SOLID, 3, none},
      {{20, 20}, {20, 20}, PS_SOLID, 1, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y);
    Surface s(64, 48);
    s.clear(0xFFFFFF);
    DC dc(s);
    dc.intersectClipRect(c.clip);
    dc.selectPen(Pen{c.style, c.width, RGB(0, 0, 0)});
    dc.moveTo(c.a.x, c.a.y);
    dc.lineTo(c.b.x, c.b.y);
    std::vector<bool> expected(64 * 48, false);
    // Each step stamps a square as wide as the pen, so a 3-pixel pen covers x-1 to x+1.
    const int h0 = c.width / 2;
    for (const auto& [p, i] : clipped::wholeLine(c.a, c.b)) {
      // A dash-dot period is 24 steps: 0-8 drawn, 9-14 blank, 15-17 drawn, 18-23 blank. Steps
      // count from the true start: the line from x = -20011 reaches x = 0 at step 20011, which is
      // 19 within its period, so its ink begins at x = 5.
      if (c.style == PS_DASHDOT && (i % 24) >= 9 && !((i % 24) >= 15 && (i % 24) < 18)) continue;
      if (c.style == PS_DOT && (i % 6) >= 3) continue;
      for (int j = 0; j < c.width; ++j)
        for (int k = 0; k < c.width; ++k) {
          const int x = p.x - h0 + k, y = p.y - h0 + j;
          // Each clip in the table lies within the 64 x 48 surface, which keeps this index in
          // range; a new case must hold to that.
          if (c.clip.contains(x, y)) expected[static_cast<std::size_t>(y * 64 + x)] = true;
        }
    }
    int drawn = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        drawn += s.pixel(x, y) == 0;
        EXPECT_EQ(s.pixel(x, y) == 0, expected[static_cast<std::size_t>(y * 64 + x)]) << x << "," << y;
      }
    // A case that missed the surface would pass the comparison with two empty pictures, so all but
    // the zero-length line must leave ink.
    if (!(c.a == c.b)) {
      EXPECT_GT(drawn, 0) << "the case crosses the surface";
    }
  }
}

// The widest lines there are, as a damaged file's values give them, cross the surface at once.
TEST(Shapes, LinesAcrossTheWholeCoordinateRangeAreClipped) {
  Surface s(64, 48);
  s.clear(0xFFFFFF);
  DC dc(s);
  // The distance is 2^32 - 1, more than a 32-bit int holds and far too many steps to walk one by
  // one.
  dc.moveTo(INT_MIN, 5);
  dc.lineTo(INT_MAX, 7);  // the minor steps fall a quarter and three quarters along: y = 6 here
  dc.selectPen(Pen{PS_SOLID, 2, RGB(0, 0, 0)});
  dc.moveTo(30, INT_MAX);
  dc.lineTo(30, INT_MIN);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(s.pixel(x, 6), 0u) << x;
  for (int y = 0; y < 48; ++y) EXPECT_EQ(s.pixel(29, y), 0u) << y;  // a 2-pixel pen covers x-1 .. x
  // The rows beside y = 6 stay white; x = 10 is clear of the vertical line at 29 and 30.
  EXPECT_EQ(s.pixel(10, 5), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(10, 7), 0xFFFFFFu);
}

}  // namespace
}  // namespace ui
