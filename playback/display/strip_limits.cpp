// Strip limits and units per division (see strip_limits.h).
#include "playback/display/strip_limits.h"

#include <cfloat>
#include <cmath>

namespace kx::pb {

// Converts a channel's display scale and offset to engineering values and back. The first
// functions read the stored record; the two entry functions solve the same equations for typed
// values and return either a new pair or a refusal message. They leave the record untouched, so
// the caller has to store the result.
double StripTopValue(const ChannelRecord& r) {
  return r.calSlope * (0.5 / r.displayScale - r.displayOffset) * 16384 + r.calIntercept;
}

double StripBottomValue(const ChannelRecord& r) {
  return r.calSlope * (-0.5 / r.displayScale - r.displayOffset) * 16384 + r.calIntercept;
}

double StripBaselineValue(const ChannelRecord& r) { return r.calSlope * (-r.displayOffset * 16384.0) + r.calIntercept; }

double UnitsPerDivisionShown(const ChannelRecord& r, int pixels) {
  return r.calSlope * (kDivisionPixels * 16384.0) / (pixels * static_cast<double>(r.displayScale));
}

ScaleEntry LimitsToScale(const ChannelRecord& r, double top, double bottom, double maxScale) {
  const double a = r.calSlope, b = r.calIntercept;
  if (top == bottom) return {kMsgLimitTooClose};
  ScaleEntry e;
  // Reversed limits make the scale negative: slope 10/8192 with top 0 and bottom 10 gives 20 / -10
  // = -2.
  e.scale = a * 16384 / (top - bottom);
  // A scale that is no number (no slope, limits beyond the doubles) cannot be shown either.
  if (!std::isfinite(e.scale) || e.scale == 0 || std::fabs(e.scale) > maxScale) return {kMsgLimitTooClose};
  e.offset = ((b - bottom) + (b - top)) / (a * 32768);
  if (std::isnan(e.offset)) return {kMsgLimitTooClose};
  // An offset above 0.5 puts the centre below -8192 counts, which is a low value only for a
  // positive slope; a negative slope swaps the messages.
  if (e.offset > 0.5) return {a >= 0 ? kMsgLimitTooLow : kMsgLimitTooHigh};
  if (e.offset < -0.5) return {a >= 0 ? kMsgLimitTooHigh : kMsgLimitTooLow};
  return e;
}

ScaleEntry DivisionToScale(const ChannelRecord& r, double units, double baseline, int pixels, double maxScale) {
  const double a = r.calSlope, b = r.calIntercept;
  // Written as a negated comparison so that NaN is refused along with zero.
  if (!(std::fabs(units) > DBL_MIN) || pixels <= 0) return {kMsgMagnitudeTooSmall};
  ScaleEntry e;
  e.scale = kDivisionPixels * a * 16384 / (pixels * units);
  if (!std::isfinite(e.scale) || e.scale == 0 || std::fabs(e.scale) > maxScale) return {kMsgMagnitudeTooSmall};
  e.offset = (b - baseline) / (a * 16384);
  if (std::isnan(e.offset)) return {kMsgMagnitudeTooSmall};
  // The limit is the centre value at offset 0.5: slope 10/8192 and intercept 0 give -10.
  if (e.offset > 0.5) return {a >= 0 ? kMsgValueTooLow : kMsgValueTooHigh, b - 8192 * a};
  if (e.offset < -0.5) return {a >= 0 ? kMsgValueTooHigh : kMsgValueTooLow, b + 8192 * a};
  return e;
}

}  // namespace kx::pb
