// Vertical scaling: the scale bounds, magnification and offset in counts (with the odd-height
// correction), the row of a value and back, and the Grow/Shrink steps at their limits.
#include "acquisition/display/vertical_scaling.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kx::acq {
namespace {

TEST(DisplayScaling, MaxScaleAndClamp) {
  EXPECT_EQ(MaxScale(101), 326.0f);  // (32768 - 101) div 100
  EXPECT_EQ(MaxScale(1), std::numeric_limits<float>::max());
  struct Case {
    float in, out;
  } cases[] = {{1.0f, 1.0f}, {500.0f, 326.0f}, {-500.0f, -326.0f}, {0.1f, 0.2f}, {-0.1f, -0.2f},
               {0.0f, 0.2f}, {0.2f, 0.2f}};
  for (const Case& c : cases) EXPECT_EQ(ClampScale(c.in, 326.0f), c.out) << c.in;
  EXPECT_EQ(ClampOffset(0.7f), 0.5f);
  EXPECT_EQ(ClampOffset(-0.7f), -0.5f);
}

TEST(DisplayScaling, MagnificationAndOffsetCounts) {
  struct Case {
    int stripHeight;
    float scale, offset;
    int magnification, offsetCounts;
  } cases[] = {
      {100, 1.0f, 0.0f, 100, 0},
      {100, 2.5f, 0.25f, 250, 8192},
      {100, -1.0f, 0.0f, -100, 0},
      {99, 1.0f, 0.0f, 99, 16384 / 99 + 1},      // odd height: half a row of correction
      {99, -1.0f, 0.0f, -99, 16384 / -99 + 1},
      {5, 0.5f, 0.0f, 3, 16384 / 3 + 1},         // 2.5 rounds away from zero
      {5, -0.5f, -0.5f, -3, -16384 + 16384 / -3 + 1},
      {1, 0.2f, 0.0f, 0, 0},                     // zero magnification: no correction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stripHeight << " " << c.scale << " " << c.offset);
    const std::int16_t m = Magnification(c.stripHeight, c.scale);
    EXPECT_EQ(m, c.magnification);
    EXPECT_EQ(OffsetCounts(c.offset, c.stripHeight, m), c.offsetCounts);
  }
}

TEST(DisplayScaling, RowsAndCountsAgree) {
  // Strip of 100 rows, middle 50, plot top 20 (window rows = plot rows + 20).
  const std::int16_t m = 100, off = 0;
  EXPECT_EQ(ValueRow(50, 0, off, m), 50);
  EXPECT_EQ(ValueRow(50, 32764, off, m), 1);
  EXPECT_EQ(ValueRow(50, -32768, off, m), 100);
  for (int row : {10, 30, 49, 50, 51, 80}) {
    const int counts = RowToCounts(row + 20, 50, 20, off, m);
    EXPECT_EQ(counts & 3, 0);
    EXPECT_NEAR(ValueRow(50, counts, off, m), row, 1) << row;
  }
  EXPECT_EQ(RowToCounts(-1000, 50, 20, off, m), 32764);   // bounded, flag bits clear
  EXPECT_EQ(RowToCounts(5000, 50, 20, off, m), -32768);
  EXPECT_EQ(RowToCounts(70, 50, 20, off, 0), 0);          // zero magnification guarded
}

// The counts a window row stands for (a trigger level placed with the mouse) are drawn on that
// very row, for every row of the strip that a flag-free value can reach: upright and inverted
// traces, odd strip heights (with their half-row correction), offsets and magnifications.
TEST(DisplayScaling, TheCountsOfARowAreDrawnOnThatRow) {
  struct Case {
    int stripHeight;
    float scale, offset;
  } cases[] = {{100, 1.0f, 0.0f}, {99, 1.0f, 0.0f},  {100, -1.0f, 0.0f}, {100, 2.5f, 0.25f},
               {57, 7.3f, -0.3f}, {301, 0.2f, 0.5f}, {64, -3.0f, 0.1f},  {40, 150.0f, 0.0f}};
  constexpr int kPlotTop = 26;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stripHeight << " rows, scale " << c.scale << ", offset " << c.offset);
    const int top = 1, bottom = c.stripHeight, middle = (top + bottom) / 2;
    const std::int16_t m = Magnification(c.stripHeight, c.scale);
    const std::int16_t off = OffsetCounts(c.offset, c.stripHeight, m);
    std::vector<bool> reachable(static_cast<std::size_t>(bottom + 1));
    for (int v = -32768; v <= 32764; v += 4) {
      const int row = ValueRow(middle, v, off, m);
      if (row >= top && row <= bottom) reachable[static_cast<std::size_t>(row)] = true;
    }
    int wrong = 0, first = -1;
    for (int row = top; row <= bottom; ++row) {
      if (!reachable[static_cast<std::size_t>(row)]) continue;
      const int counts = RowToCounts(row + kPlotTop, middle, kPlotTop, off, m);
      EXPECT_EQ(counts & 3, 0);
      if (ValueRow(middle, counts, off, m) != row && ++wrong == 1) first = row;
    }
    EXPECT_EQ(wrong, 0) << "rows whose counts are drawn elsewhere, the first " << first;
  }
}

TEST(DisplayScaling, GrowAndShrinkStopAtTheirBounds) {
  EXPECT_EQ(GrowStep({100.0f, 0.1f}, 326.0f)->scale, 200.0f);
  EXPECT_FALSE(GrowStep({200.0f, 0.0f}, 326.0f));
  EXPECT_FALSE(GrowStep({-200.0f, 0.0f}, 326.0f));
  EXPECT_EQ(ShrinkStep({0.4f, 0.0f})->scale, 0.2f);
  EXPECT_FALSE(ShrinkStep({0.3f, 0.0f}));
  // A plot one row high accepts every scale.
  EXPECT_TRUE(GrowStep({1e30f, 0.0f}, MaxScale(1)));
}

TEST(DisplayScaling, GrowToSelectionPutsItsLowerEdgeOnTheStripBottom) {
  const PlotLayout l = LayoutPlotArea(600, 20 + 101 + 10, 8, 10, 8, 1);  // plotHeight 101
  WaveformLayout w;
  w.strips = 1;
  ComputeStrips(w, l.plotHeight);
  const Strip& s = w.strip[0];
  const ScaleOffset before{1.0f, 0.0f};
  const SelectionRows sel{l.plotTop + 30, l.plotTop + 55};
  const ScaleOffset after = GrowToSelection(before, sel, s, w, l, MaxScale(l.plotHeight));
  EXPECT_NEAR(after.scale, 99.0f / 25.0f, 1e-4);
  // The value at the selection's lower edge now lies on the strip's bottom row.
  const int value = RowToCounts(sel.bottom, s.middle, l.plotTop, OffsetCounts(before.offset, w.stripHeight, Magnification(w.stripHeight, before.scale)),
                                Magnification(w.stripHeight, before.scale));
  const std::int16_t m = Magnification(w.stripHeight, after.scale);
  EXPECT_NEAR(ValueRow(s.middle, value, OffsetCounts(after.offset, w.stripHeight, m), m), s.bottom, 2);
  EXPECT_EQ(MovedOffset({1.0f, 0.45f}, 10, 100), 0.5f);
  EXPECT_NEAR(MovedOffset({2.0f, 0.0f}, -10, 100), -0.05f, 1e-6);
}

}  // namespace
}  // namespace kx::acq
