// Where printed things go on a page: the output rectangle of a window picture (best fit,
// stretched to the page, or scaled by factors) and the continuous hard copy's page geometry
// (margins, band per channel, trace width, header height, label interval).
#pragma once

#include "ui/draw/draw_types.h"
#include "ui/draw/print_job.h"

namespace kx::pb {

enum PrintFit : int { kFitBest = 1, kFitStretch = 2, kFitFactors = 3 };

// The output rectangle of a picture of w x h pixels: best fit takes the printable width and
// keeps the picture's proportions in physical units (the bottom may run past the page, which
// clips it); factors multiply the picture's size; otherwise the whole printable area.
ui::Rect ComputePrintRect(const ui::PrinterMetrics& m, int fit, int pictureWidth, int pictureHeight,
                          int xFactor, int yFactor);

struct HardCopyInput {
  int pageWidth = 0;        // Wp, printable width in device units
  int pageHeight = 0;       // Hp
  int scaleExpX = 0;        // sx: device units per printed unit are 2^sx
  int scaleExpY = 0;        // sy
  int channels = 0;         // printed channels
  int channelsPerScan = 1;  // N
  int lineHeight = 0;       // L of the main font
  int smallLineHeight = 0;  // Ls of the small font
  int smallCharWidth = 0;   // average width of the small font (the main font without one)
  bool leftBar = true;
  bool rightBar = true;
  int zoom = 1;             // printed rows per scan group
};

struct HardCopyGeometry {
  int timeBarWidth = 0;  // Tw
  int leftMargin = 0;    // Lm
  int band = 0;          // B, printed units per channel band
  int traceWidth = 0;    // Wt, device units
  int headerHeight = 0;  // Hh
  int labelInterval = 0; // I, sample words between time labels (a whole number of scans, >= N)
  ui::Rect printable;    // the trace area's rectangle on the page
  bool hasChannels = false;  // false: no slot shows a printable channel, nothing to print
};

HardCopyGeometry ComputeHardCopyGeometry(const HardCopyInput& in);

}  // namespace kx::pb
