// Areas on small pixel maps drawn by hand, checked against a plain breadth-first count.
#include "playback/xy/xy_areas.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "playback/xy/xy_painter.h"
#include "ui/draw/surface.h"

namespace kx::pb {
namespace {

// '#' marks a trace pixel.
XyPixelMap MapOf(const std::vector<std::string>& rows) {
  XyPixelMap map(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x)
      if (rows[y][x] == '#') map.Segment(x, y, x, y, kXyDraw);
  return map;
}

// The 4-connected count of non-trace pixels around (x, y), the plain way.
int BreadthFirst(const std::vector<std::string>& rows, int x, int y) {
  const int w = int(rows[0].size()), h = int(rows.size());
  std::vector<char> seen(std::size_t(w) * h, 0);
  std::deque<std::pair<int, int>> queue{{x, y}};
  seen[y * w + x] = 1;
  int n = 0;
  while (!queue.empty()) {
    auto [px, py] = queue.front();
    queue.pop_front();
    ++n;
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& q : next) {
      if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h) continue;
      if (rows[q[1]][q[0]] == '#' || seen[q[1] * w + q[0]]) continue;
      seen[q[1] * w + q[0]] = 1;
      queue.push_back({q[0], q[1]});
    }
  }
  return n;
}

TEST(XyAreas, FillsMatchABreadthFirstCount) {
  const struct {
    std::vector<std::string> rows;
    int x, y;
  } cases[] = {
      {{"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}, 3, 2},
      {{"........", ".######.", ".#....#.", ".#....#.", ".######.", "........"}, 0, 0},
      {{"#########", "#.......#", "#.#####.#", "#.#...#.#", "#.#####.#", "#.......#",
        "#########"},
       1, 1},  // the ring between nested loops
      {{"#########", "#.......#", "#.#####.#", "#.#...#.#", "#.#####.#", "#.......#",
        "#########"},
       4, 3},  // inside the inner loop
      {{"..#.....", "..#.....", "..######", "........"}, 0, 0},  // open to the pane edge
      {{".#..", "#...", "...."}, 0, 0},                          // corner: diagonal is closed
  };
  for (const auto& c : cases) {
    const XyPixelMap map = MapOf(c.rows);
    XyAreas areas(map.width(), map.height());
    ASSERT_EQ(areas.AreaCommand(map, c.x, c.y), 0);
    EXPECT_EQ(areas.newArea(), BreadthFirst(c.rows, c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(int(areas.changed().size()), areas.newArea());
  }
}

TEST(XyAreas, SecondAreaAtTheSamePointTakesItBack) {
  const XyPixelMap map = MapOf({"#####", "#...#", "#...#", "#####"});
  XyAreas areas(5, 4);
  areas.AreaCommand(map, 2, 1);
  EXPECT_EQ(areas.newArea(), 6);
  EXPECT_TRUE(areas.AdjustEnabled(map));
  areas.AreaCommand(map, 3, 2);
  EXPECT_EQ(areas.newArea(), -6);
  EXPECT_EQ(areas.totalArea(), 0);
  EXPECT_FALSE(areas.AdjustEnabled(map));
}

TEST(XyAreas, Messages) {
  const XyPixelMap map = MapOf({"#..", "..."});
  XyAreas areas(3, 2);
  EXPECT_EQ(areas.AreaCommand(map, 0, 0), 131);
  EXPECT_EQ(areas.AreaCommand(map, 3, 0), 144);
  EXPECT_EQ(areas.AreaCommand(map, 1, -1), 144);
  EXPECT_EQ(areas.totalArea(), 0);
}

TEST(XyAreas, AdjustOnAStraightBoundaryAddsHalfAPixelEach) {
  // Filled on the left of a vertical line four pixels high, free on its right: each line
  // pixel has one filled and one free neighbour, 12 x 1 / 2 = 6 -> (4 x 6 + 6) / 12 = 2.
  const XyPixelMap map = MapOf({"...#....", "...#....", "...#....", "...#...."});
  XyAreas areas(8, 4);
  areas.AreaCommand(map, 0, 0);
  EXPECT_EQ(areas.newArea(), 12);
  areas.AdjustCommand(map);
  EXPECT_EQ(areas.adjustedArea(), 2);
  EXPECT_EQ(areas.newArea(), 2);
  EXPECT_EQ(areas.totalArea(), 14);
  EXPECT_FALSE(areas.AdjustEnabled(map));
  // The next Area takes the adjustment back first.
  areas.AreaCommand(map, 0, 0);
  EXPECT_EQ(areas.totalArea(), 0);
  EXPECT_EQ(areas.adjustedArea(), 0);
}

TEST(XyAreas, AdjustAbsorbsLinePixelsEnclosedByTheArea) {
  // A single trace pixel inside the box has only filled neighbours once the box is filled.
  const XyPixelMap map =
      MapOf({".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."});
  XyAreas areas(7, 7);
  areas.AreaCommand(map, 2, 2);
  EXPECT_EQ(areas.newArea(), 8);
  areas.AdjustCommand(map);
  EXPECT_EQ(areas.absorbedPixels(), 1);
  EXPECT_EQ(areas.cell(3, 3), XyAreas::kFilled);
  EXPECT_EQ(areas.newArea(), areas.adjustedArea() + 1);
  EXPECT_EQ(areas.totalArea(), 8 + areas.newArea());
}

TEST(XyAreas, ClearWithoutAreasAsksForTheChordAndAreaUnit) {
  const XyPixelMap map = MapOf({"#..", "..."});
  XyAreas areas(3, 2);
  EXPECT_TRUE(areas.ClearCommand(map));
  areas.AreaCommand(map, 1, 1);
  EXPECT_FALSE(areas.ClearCommand(map));
  EXPECT_EQ(areas.totalArea(), 0);
  EXPECT_EQ(areas.cell(1, 1), XyAreas::kFree);
  // (2 x 16384 / 8192) x (0.5 x 16384 / 4096) = 4 x 2 = 8 per pixel.
  EXPECT_DOUBLE_EQ(XyAreaUnit(0.5, 4096, 2.0, 8192), 8.0);
}

TEST(XyAreas, TheLimitChordClosesAnOpenTrace) {
  // A U-shaped trace over columns 0 .. 3; its top is open until the chord joins the ends.
  const ui::Point corners[] = {{1, 1}, {1, 4}, {4, 4}, {4, 1}};
  const XyTrace::PointOf pointOf = [&](long c) { return corners[c]; };
  XyPixelMap map(6, 6);
  XyTrace trace;
  trace.Reset(map, 0, 3, 1);
  trace.Redraw(0, 3, pointOf, map);
  XyAreas areas(6, 6);
  areas.AreaCommand(map, 2, 2);
  EXPECT_EQ(areas.newArea(), 36 - 10);  // everything but the 10 trace pixels
  EXPECT_FALSE(areas.ClearCommand(map));  // an area existed: cleared
  EXPECT_TRUE(areas.ClearCommand(map));   // none left: the caller shows the chord
  EXPECT_TRUE(trace.ShowLimitChord(true, pointOf, map));
  EXPECT_TRUE(areas.stale(map));  // the chord is a drawing: the planes are rebuilt
  areas.AreaCommand(map, 2, 2);
  EXPECT_EQ(areas.newArea(), 4);
  // Moving a limit erases the chord; shrinking back restores the open trace.
  trace.Redraw(0, 2, pointOf, map);
  EXPECT_FALSE(trace.chordShown());
  for (int x = 2; x <= 3; ++x) EXPECT_FALSE(map.IsTrace(x, 1)) << x;
}

TEST(XyAreas, FilledPixelsAreInvertedOnThePane) {
  const XyPixelMap map = MapOf({"#.#", "###"});
  XyAreas areas(3, 2);
  areas.AreaCommand(map, 1, 0);
  ui::Surface surface = ui::Surface::colour(3, 2);
  ui::DC dc{surface};
  PlotXyTrace(dc, {0, 0}, map, {0, 0, 3, 2}, {ui::RGB(0, 0, 0), ui::RGB(0, 0, 255),
                                              ui::RGB(255, 255, 255)}, true);
  InvertXyPixels(dc, {0, 0}, areas.changed());
  EXPECT_EQ(surface.pixel(1, 0), 0x000000u);  // paper inverted
  EXPECT_EQ(surface.pixel(0, 0), 0x000000u);  // trace untouched
  EXPECT_EQ(surface.pixel(1, 1), 0x000000u);
}

}  // namespace
}  // namespace kx::pb
