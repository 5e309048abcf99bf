// Page geometry of the hard copy and output rectangles of printed pictures, against values
// worked out by hand.
#include <gtest/gtest.h>

#include "playback/print/print_geometry.h"

namespace kx::pb {
namespace {

// Only the left bar moves the left margin (8 x 60 = 480), while either bar takes its width from
// what the channels share. The right edge is then the margin plus the trace width, so the last
// case ends at 480 + 3834 = 4314.
TEST(HardCopyGeometry, MarginsBandsAndTraceWidth) {
  struct Case {
    int width, sx, channels, charWidth;
    bool left, right;
    int lm, band, wt, printableRight;
  };
  const Case cases[] = {
      // 4 channels, both bars of 8 x 60: ((4800 - 960) - 1) / 4 = 959, 959 x 4 + 1 = 3837.
      {4800, 0, 4, 60, true, true, 480, 959, 3837, 480 + 3837},
      // No bars: (4800 - 1) / 4 = 1199.
      {4800, 0, 4, 60, false, false, 0, 1199, 4797, 4797},
      // Right bar only: (4320 - 1) / 3 = 1439, Wt 4318.
      {4800, 0, 3, 60, false, true, 0, 1439, 4318, 4318},
      // Two device units per printed unit: (3840 / 2 - 1) / 4 = 479, Wt = 2 x 1917.
      {4800, 1, 4, 60, true, true, 480, 479, 3834, 480 + 3834},
  };
  for (const Case& c : cases) {
    HardCopyInput in;
    in.pageWidth = c.width;
    in.pageHeight = 6600;
    in.scaleExpX = c.sx;
    in.channels = c.channels;
    in.channelsPerScan = 4;
    in.lineHeight = 100;
    in.smallLineHeight = 60;
    in.smallCharWidth = c.charWidth;
    in.leftBar = c.left;
    in.rightBar = c.right;
    const HardCopyGeometry g = ComputeHardCopyGeometry(in);
    // Channels times 100 plus the exponent: a failure traced as 401 is the four-channel case at
    // two device units per printed unit.
    SCOPED_TRACE(c.channels * 100 + c.sx);
    EXPECT_EQ(g.leftMargin, c.lm);
    EXPECT_EQ(g.band, c.band);
    EXPECT_EQ(g.traceWidth, c.wt);
    EXPECT_EQ(g.printable.right, c.printableRight);
    // The header takes one line per channel and eight more, and the printable area starts a line
    // below it. Four channels at 100 units a line give a header of 1200 and a top of 1300.
    EXPECT_EQ(g.printable.top, (c.channels + 9) * 100);
    EXPECT_EQ(g.headerHeight, (c.channels + 8) * 100);
  }
}

// Twice the small line height is divided by the zoom times 2 to the power of the exponent, in
// whole numbers, before the channels per scan multiply it. The result is thus a multiple of one
// scan, and a quotient of 0 has to be raised to 1, or the interval would be 0.
TEST(HardCopyGeometry, LabelIntervalNeverFallsBelowOneScan) {
  struct Case { int ls, sy, zoom, n, interval; };
  const Case cases[] = {
      {30, 0, 1, 4, 240},   // (60 / 1) x 4
      {30, 1, 3, 4, 40},    // (60 / 6) x 4
      {30, 0, 99, 4, 4},    // 60 / 99 = 0: one scan
      {30, 7, 1, 2, 2},     // 60 / 128 = 0
  };
  for (const Case& c : cases) {
    HardCopyInput in;
    in.pageWidth = 4800;
    in.channels = 2;
    in.channelsPerScan = c.n;
    in.smallLineHeight = c.ls;
    in.scaleExpY = c.sy;
    in.zoom = c.zoom;
    EXPECT_EQ(ComputeHardCopyGeometry(in).labelInterval, c.interval) << c.zoom << " " << c.sy;
  }
}

// With no channel there is nothing to divide the width by. The trace width must be 0 as well, not
// the 1 that band x channels + 1 would give.
TEST(HardCopyGeometry, NoPrintableChannelLeavesNoBand) {
  HardCopyInput in;
  in.pageWidth = 4800;
  in.smallCharWidth = 60;
  in.channels = 0;
  const HardCopyGeometry g = ComputeHardCopyGeometry(in);
  EXPECT_FALSE(g.hasChannels);
  EXPECT_EQ(g.band, 0);
  EXPECT_EQ(g.traceWidth, 0);
}

// Best fit takes the full page width and derives the height from the picture's ratio and the ratio
// of the dots per inch: 4800 x 480 / 640 = 3600, and half of that at 300 dots down. Stretching
// ignores both ratios. The two factors count only for kFitFactors, where 640 x 2 and 480 x 3 give
// 1280 x 1440.
TEST(ComputePrintRect, FitsStretchesAndScales) {
  ui::PrinterMetrics portrait;
  portrait.horzRes = 4800;
  portrait.vertRes = 6600;
  portrait.logPixelsX = portrait.logPixelsY = 600;
  ui::PrinterMetrics landscape = portrait;
  std::swap(landscape.horzRes, landscape.vertRes);
  ui::PrinterMetrics unevenDots = portrait;
  unevenDots.logPixelsY = 300;  // half as many dots per inch down: half the rows
  struct Case { const ui::PrinterMetrics* m; int fit, w, h, xf, yf, outW, outH; };
  const Case cases[] = {
      {&portrait, kFitBest, 640, 480, 0, 0, 4800, 3600},
      {&portrait, kFitStretch, 640, 480, 0, 0, 4800, 6600},
      {&portrait, kFitFactors, 640, 480, 2, 3, 1280, 1440},
      {&landscape, kFitBest, 100, 200, 0, 0, 6600, 13200},  // runs past the page bottom
      {&unevenDots, kFitBest, 640, 480, 0, 0, 4800, 1800},
  };
  for (const Case& c : cases) {
    const ui::Rect r = ComputePrintRect(*c.m, c.fit, c.w, c.h, c.xf, c.yf);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.width(), c.outW) << c.fit;
    EXPECT_EQ(r.height(), c.outH) << c.fit;
  }
}

}  // namespace
}  // namespace kx::pb
