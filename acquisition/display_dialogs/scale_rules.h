// The rules of Display Limits and Units/Division: what a channel's strip shows from its display
// scale and offset and its calibration, and the scale and offset that typed limits, units per
// division or baseline ask for, or the refusal.
//
// The strip shows engineering units from (-0.5 / s - o) x slope x 16384 + intercept at its bottom
// to (0.5 / s - o) x slope x 16384 + intercept at its top; its centre is -o x slope x 16384 +
// intercept. Example: a +-10 V channel (slope 10/8192, intercept 0) limited to 0 .. 10 V has
// scale 2 and offset -0.25.
#pragma once

#include <optional>

#include "acquisition/display_dialogs/dialog_messages.h"

namespace kx::acq {

struct ChannelScaleView {
  double slope = 0;        // calibration slope (EU per count)
  double intercept = 0;
  double scale = 1;        // display scale
  double offset = 0;       // display offset
  int decimals = 3;        // the channel's decimals
};

struct ScaleResult {
  Refusal refusal;         // which field gets the focus back: the caller's choice per dialog
  double scale = 0;
  double offset = 0;
};

double StripTop(const ChannelScaleView& c);
double StripBottom(const ChannelScaleView& c);
double StripBaseline(const ChannelScaleView& c);

// Display Limits: the new scale and offset for the limits top and bottom.
ScaleResult LimitsToScale(const ChannelScaleView& c, double top, double bottom, double maxScale);

// Units per division with the grid spacing g in pixels (0 = 20) and the strip height in rows.
int GridSpacingPixels(int headerSpacing);
std::optional<double> UnitsPerDivision(const ChannelScaleView& c, int gridSpacing, int stripHeight);
// Units/Division: the new scale and offset for units per division and baseline. Refusals
// 157 (focus on the units field), 44 or 45 with the nearest allowed baseline (focus on it).
ScaleResult DivisionToScale(const ChannelScaleView& c, int gridSpacing, int stripHeight,
                            double unitsPerDivision, double baseline, double maxScale);

}  // namespace kx::acq
