// What a channel's strip shows in engineering units, and the display scale and offset that typed
// limits or units per division ask for.
//
// A strip with display scale s and offset o shows the counts (-0.5 / s - o) x 16384 at its bottom
// to (0.5 / s - o) x 16384 at its top; with the calibration slope a and intercept b a count c
// reads a x c + b. Example: a channel of 10/8192 units per count and intercept 0 limited to 0 .. 10
// gets scale 2 and offset -0.25.
#pragma once

#include "common/channel_record.h"

namespace kx::pb {

// Refusals of the limits and units-per-division entries.
inline constexpr int kMsgLimitTooClose = 32;    // "Limit is too close to opposite limit."
inline constexpr int kMsgLimitTooLow = 33;      // "Limit is too low."
inline constexpr int kMsgLimitTooHigh = 34;     // "Limit is too high."
inline constexpr int kMsgValueTooLow = 399;     // "Value must not be less than %s."
inline constexpr int kMsgValueTooHigh = 400;    // "Value must not be greater than %s."
inline constexpr int kMsgMagnitudeTooSmall = 429;  // "Magnitude is too small for vertical window size."

// Pixels of one vertical division.
inline constexpr int kDivisionPixels = 20;

double StripTopValue(const ChannelRecord& r);
double StripBottomValue(const ChannelRecord& r);
// The value at the strip's centre.
double StripBaselineValue(const ChannelRecord& r);
// Units of one division of kDivisionPixels on a strip of `pixels` rows (or pane width / height).
double UnitsPerDivisionShown(const ChannelRecord& r, int pixels);

// The new scale and offset, or the refusal's message (with the limit its text names).
struct ScaleEntry {
  int message = 0;
  double limit = 0;
  double scale = 0;
  double offset = 0;
};

// Limits `top` and `bottom` (either order; reversed limits invert the strip).
ScaleEntry LimitsToScale(const ChannelRecord& r, double top, double bottom, double maxScale);
// Units per division `units` and the baseline value at the strip's centre.
ScaleEntry DivisionToScale(const ChannelRecord& r, double units, double baseline, int pixels, double maxScale);

}  // namespace kx::pb
