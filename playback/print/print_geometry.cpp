// The output rectangle of a printed picture and the hard copy's page geometry.
#include "playback/print/print_geometry.h"

#include <algorithm>
#include <cstdint>

namespace kx::pb {

ui::Rect ComputePrintRect(const ui::PrinterMetrics& m, int fit, int pictureWidth, int pictureHeight,
                          int xFactor, int yFactor) {
  const int pw = m.horzRes;
  const int ph = m.vertRes;
  if (fit == kFitBest && pictureWidth > 0 && m.logPixelsX > 0) {
    const std::int64_t h = std::int64_t(pictureHeight) * pw * m.logPixelsY /
                           (std::int64_t(pictureWidth) * m.logPixelsX);
    return {0, 0, pw, static_cast<int>(h)};
  }
  if (fit == kFitFactors) return {0, 0, pictureWidth * xFactor, pictureHeight * yFactor};
  return {0, 0, pw, ph};
}

HardCopyGeometry ComputeHardCopyGeometry(const HardCopyInput& in) {
  HardCopyGeometry g;
  const int unitX = 1 << std::clamp(in.scaleExpX, 0, 16);
  const int unitY = 1 << std::clamp(in.scaleExpY, 0, 16);
  const int n = std::max(in.channelsPerScan, 1);
  g.timeBarWidth = 8 * in.smallCharWidth;
  g.leftMargin = in.leftBar ? g.timeBarWidth : 0;
  const int right = in.rightBar ? in.pageWidth - g.timeBarWidth : in.pageWidth;
  g.printable = {g.leftMargin, (std::max(in.channels, 0) + 9) * in.lineHeight, right, in.pageHeight};
  g.headerHeight = (std::max(in.channels, 0) + 8) * in.lineHeight;
  // Fewer than one scan between labels (a tall zoom on a fine printer) would label every row
  // and divide by zero; one scan is the finest interval.
  g.labelInterval = std::max((2 * in.smallLineHeight / (unitY * std::max(in.zoom, 1))) * n, n);
  g.hasChannels = in.channels > 0;
  if (!g.hasChannels) return g;  // no band to divide the width into
  g.band = std::max(((right - g.leftMargin) / unitX - 1) / in.channels, 0);
  g.traceWidth = unitX * (g.band * in.channels + 1);
  g.printable.right = g.leftMargin + g.traceWidth;
  return g;
}

}  // namespace kx::pb
