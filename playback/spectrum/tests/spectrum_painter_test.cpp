// Drawing of the spectrum pane into a surface, checked pixel by pixel on small panes.
#include "playback/spectrum/spectrum_painter.h"

#include <gtest/gtest.h>

#include <vector>

#include "playback/spectrum/spectrum_power.h"
#include "ui/draw/surface.h"

namespace kx::pb {
namespace {

constexpr ui::ColorRef kTrace = ui::RGB(255, 0, 0);
constexpr ui::ColorRef kPaper = ui::RGB(255, 255, 255);
constexpr std::uint32_t kTraceXrgb = 0xFF0000, kPaperXrgb = 0xFFFFFF, kOutside = 0x000000;

struct PaneFixture {
  // A 12 x 14 surface with the pane at (2, 2), 8 columns by 10 rows; N = 16 gives 8 bins, one
  // pixel each, so column c shows bin c.
  ui::Surface surface = ui::Surface::colour(12, 14);
  ui::DC dc{surface};
  ui::Rect pane{2, 2, 10, 12};
  SpectrumView view;
  std::vector<std::uint32_t> levels = BuildLevelTable(10, kDefaultTopLevel);
  std::vector<std::int16_t> rows;
  PaneFixture() { LayoutGroups(view, 16, 8, 1, 0); }
  void Draw(const std::vector<std::uint32_t>& power, bool seek = false) {
    DrawSpectrumPane(dc, pane, view, power, levels, {kTrace, kPaper, kTrace}, rows, seek);
  }
};

TEST(SpectrumPainter, AllZeroSpectrumDrawsAlongTheBottomRow) {
  PaneFixture f;
  f.Draw(std::vector<std::uint32_t>(9, 0));
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inPane = f.pane.contains(x, y);
      const std::uint32_t expected =
          !inPane ? kOutside : (y == f.pane.bottom - 1 ? kTraceXrgb : kPaperXrgb);
      EXPECT_EQ(f.surface.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(SpectrumPainter, TraceRowsOverflowAboveThePaneAndSeek) {
  PaneFixture f;
  // bin 0: 0 (bottom), bin 1: above the top level (row -1, clipped), bin 2: the top level
  // (top row), bins 3 .. 7 falling, bin 8 (beyond the 8 columns) unused.
  std::vector<std::uint32_t> power{0,     4000000000u, 2147483647u, 100000000, 1000000,
                                   10000, 100,         1,           0};
  f.Draw(power, true);
  const std::vector<int> expectedRows{9, -1, 0, 1, 3, 4, 6, 8};  // thresholds 0.25 x 12.7^i
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(f.rows[c + 1], expectedRows[c]) << c;
    if (expectedRows[c] >= 0) {
      EXPECT_EQ(f.surface.pixel(f.pane.left + c, f.pane.top + expectedRows[c]), kTraceXrgb) << c;
    }
  }
  EXPECT_EQ(f.rows[0], kGapRow);  // column -1 has no bin
  // Nothing is drawn outside the pane, in particular not the row above it.
  for (int x = 0; x < 12; ++x) {
    EXPECT_EQ(f.surface.pixel(x, f.pane.top - 1), kOutside) << x;
    EXPECT_EQ(f.surface.pixel(x, f.pane.bottom), kOutside) << x;
  }
  // Seek puts the cursor on the strongest group (bin 1) and the level line on its row.
  EXPECT_EQ(f.view.cursorX, 1);
  EXPECT_EQ(f.view.levelRow, -1);
  EXPECT_EQ(f.view.drawnPaneHeight, 10);
}

TEST(SpectrumPainter, DbScaleWritesInsideTheMarginOnly) {
  ui::Surface surface = ui::Surface::colour(80, 60);
  ui::DC dc(surface);
  const ui::Rect margin{0, 10, 60, 50};
  const std::vector<DbLabel> labels{{39, " -6.02"}, {19, " 43.00"}};
  DrawSpectrumDbScale(dc, margin, labels, 3, {kTrace, kPaper, kTrace});
  int textPixels = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      const std::uint32_t p = surface.pixel(x, y);
      if (!margin.contains(x, y)) {
        EXPECT_EQ(p, kOutside) << x << "," << y;
      }
      else if (p == kTraceXrgb)
        ++textPixels;
      else
        EXPECT_EQ(p, kPaperXrgb) << x << "," << y;
    }
  }
  EXPECT_GT(textPixels, 0);
}

// The averaging figure keeps its line at the top of the margin to itself: a label that would
// reach into it is left out (written over it, "3" and " 64.04" read "364.04"); the labels below
// are drawn.
TEST(SpectrumPainter, DbLabelsLeaveTheAveragingFiguresLineAlone) {
  const ui::Rect margin{0, 10, 60, 90};
  const auto draw = [&](std::vector<DbLabel> labels, int averaging) {
    ui::Surface surface = ui::Surface::colour(80, 100);
    ui::DC dc(surface);
    DrawSpectrumDbScale(dc, margin, labels, averaging, {kTrace, kPaper, kTrace});
    std::vector<std::uint32_t> rows;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 80; ++x) rows.push_back(surface.pixel(x, y));
    return rows;
  };
  ui::Surface probe = ui::Surface::colour(1, 1);
  const int line = ui::DC(probe).getTextExtent("3").cy;  // the text height
  ASSERT_GT(line, 0);
  // The top label ends two rows below the figure's line, so its text reaches into it.
  const DbLabel top{line + 1, " 64.04"}, lower{line + 40, " 24.04"};
  const std::vector<std::uint32_t> both = draw({top, lower}, 3);
  EXPECT_EQ(both, draw({lower}, 3)) << "the top label is left out";
  EXPECT_NE(both, draw({}, 3)) << "the lower one is drawn";
  // Without averaging the top label is drawn.
  EXPECT_NE(draw({top, lower}, 1), draw({lower}, 1));
}

}  // namespace
}  // namespace kx::pb

namespace kx::pb {
namespace {

TEST(SpectrumPainter, GridTileLiesUnderTheTraceFromThePanesLeftEdge) {
  // A tile with grid bits on its diagonal, wider than one period: the pane shows columns 0 .. 7
  // of it, grid where a bit is 0, the trace over it.
  PaneFixture f;
  ui::Surface tile = ui::Surface::mono(kSpectrumGridPeriod + 20, 10);
  tile.clear(0xFFFFFF);
  for (int i = 0; i < 8; ++i) tile.setBit(i, i, false);
  constexpr ui::ColorRef kGrid = ui::RGB(0, 0, 255);
  const std::vector<std::uint32_t> power(9, 0);  // the trace along the bottom row
  DrawSpectrumPane(f.dc, f.pane, f.view, power, f.levels, {kTrace, kPaper, kTrace, kGrid}, f.rows, false, &tile);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t expected = y == 9 ? kTraceXrgb : (x == y ? 0x0000FF : kPaperXrgb);
      EXPECT_EQ(f.surface.pixel(2 + x, 2 + y) & 0xFFFFFF, expected) << x << "," << y;
    }
}

TEST(SpectrumPainter, FrequencyLabelsSitOnEvery20thColumnWithoutOverlapping) {
  // 512 bins over 512 columns at 0.1 s per scan: column x reads x / 102.4 Hz.
  ui::Surface surface = ui::Surface::colour(600, 40);
  ui::DC dc{surface};
  const ui::Rect pane{40, 10, 552, 40};
  SpectrumView view;
  LayoutGroups(view, 1024, 512, 1, 0);
  const SpectrumScale scale{1024, 1, 0.1};
  ComputeReadoutDecimals(view, scale);
  constexpr ui::ColorRef kGrid = ui::RGB(0, 0, 255);
  const std::vector<int> columns = DrawFrequencyLabels(dc, pane, view, scale, {kTrace, kPaper, kTrace, kGrid});
  ASSERT_GE(columns.size(), 3u);
  EXPECT_EQ(columns.front(), 0);
  char first[16];
  std::snprintf(first, sizeof first, "%.*f", view.frequencyDecimals, FrequencyAtColumn(view, scale, columns[1]));
  const int width = dc.getTextExtent(first).cx;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i] % 20, 0);
    if (i > 0) {
      EXPECT_GE(columns[i] - columns[i - 1], width) << i;  // no label runs into the next
      EXPECT_LT(columns[i] - columns[i - 1], width + 30) << i;  // and none is left out needlessly
    }
    // Each label is drawn in the grid colour right of its column, in the pane.
    int inked = 0;
    for (int y = pane.top; y < pane.bottom; ++y)
      for (int x = pane.left + columns[i]; x < pane.left + columns[i] + 20; ++x)
        inked += (surface.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
    EXPECT_GT(inked, 5) << columns[i];
  }
  // Nothing is written outside the pane.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 600; ++x)
      if (!pane.contains(x, y)) {
        ASSERT_NE(surface.pixel(x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;
      }
}

}  // namespace
}  // namespace kx::pb
