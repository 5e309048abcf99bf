// Lines without end point, rectangles with exclusive right/bottom, exclusive-or overlays that
// restore the picture when drawn twice, clipping, polygons and scrolling.
#include <gtest/gtest.h>

#include "ui/draw/draw_dc.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

using testing::patternedSurface;

std::vector<Point> inked(const Surface& s) {
  std::vector<Point> out;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y) != 0xFFFFFF) out.push_back({x, y});
  return out;
}

TEST(Shapes, LinesLeaveOutTheirEndPoint) {
  struct Case { Point a, b; int pixels; Point last; };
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
  EXPECT_EQ(inverted, 11);
}

TEST(Shapes, ClippingKeepsDrawingInsideTheClipBox) {
  Surface s(20, 20);
  DC dc(s);
  dc.intersectClipRect({5, 5, 10, 10});
  EXPECT_EQ(dc.getClipBox(), (Rect{5, 5, 10, 10}));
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
  dc.selectPen(Pen{PS_NULL, 1, 0});
  dc.selectBrush(Brush::solid(RGB(0xFF, 0xFF, 0xFF)));
  dc.polygon({{0, 0}, {10, 0}, {0, 10}});
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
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
    EXPECT_EQ(uncoveredArea, 24 * 16 - (24 - std::abs(d.x)) * (16 - std::abs(d.y)));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x)
        if (original.bounds().contains(x - d.x, y - d.y)) {
          ASSERT_EQ(s.pixel(x, y), original.pixel(x - d.x, y - d.y)) << d.x << "," << d.y;
        }
    // The same move as a blit of the surface onto itself (the plot's mirror copy).
    Surface b = original;
    DC bdc(b);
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
  EXPECT_EQ(window.counters().pixelsToWindow, 20u * 20u);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Blt 48,0 16x20 rop=CC0020");
}

}  // namespace
}  // namespace ui
