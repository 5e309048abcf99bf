// Display Limits and Units/Division arithmetic.
#include "acquisition/display_dialogs/scale_rules.h"

#include <cfloat>
#include <cmath>

#include "acquisition/display_dialogs/entry_text.h"

namespace kx::acq {
namespace {

// Converts between engineering units and the display scale and offset, without keeping any state.
// The strip functions and UnitsPerDivision compute what is shown, and the two ToScale functions
// solve the same equations for scale and offset. At scale 1 a strip spans slope x 16384 units, and
// an offset beyond +-0.5 is refused. A refusal leaves scale and offset at 0.
Refusal Refuse(StringId id, std::string arg = {}) { return Refusal{static_cast<unsigned>(id), std::move(arg)}; }

}  // namespace

double StripTop(const ChannelScaleView& c) { return (0.5 / c.scale - c.offset) * c.slope * 16384 + c.intercept; }
double StripBottom(const ChannelScaleView& c) { return (-0.5 / c.scale - c.offset) * c.slope * 16384 + c.intercept; }
double StripBaseline(const ChannelScaleView& c) { return -c.offset * c.slope * 16384 + c.intercept; }

ScaleResult LimitsToScale(const ChannelScaleView& c, double top, double bottom, double maxScale) {
  using namespace display_text;
  ScaleResult r;
  if (top == bottom) return {Refuse(kLimitTooClose)};
  // Top minus bottom is slope x 16384 / scale, solved here for the scale. With slope 10/8192 and
  // limits 10 and 5 this is 20 / 5 = 4. A top below the bottom reverses the sign, which is
  // accepted as long as the magnitude stays within maxScale.
  r.scale = c.slope * 16384 / (top - bottom);
  // A channel without a slope has no limits to reach: its offset would not be a number.
  if (!std::isfinite(r.scale) || std::fabs(r.scale) > maxScale || c.slope == 0) return {Refuse(kLimitTooClose)};
  // Adding both distances from the intercept cancels the scale term; the doubled divisor takes
  // their mean. Limits 10 and 5 with intercept 0 give -15 / 40 = -0.375.
  r.offset = ((c.intercept - top) + (c.intercept - bottom)) / (c.slope * 32768);
  if (!std::isfinite(r.offset)) return {Refuse(kLimitTooClose)};
  // With a positive slope a large offset means a centre far below the intercept: limits -10 and
  // -12 give 22 / 40 = 0.55, too low. A negative slope swaps the two messages.
  if (r.offset > 0.5) return {Refuse(c.slope < 0 ? kLimitTooHigh : kLimitTooLow)};
  if (r.offset < -0.5) return {Refuse(c.slope >= 0 ? kLimitTooHigh : kLimitTooLow)};
  return r;
}

int GridSpacingPixels(int headerSpacing) { return headerSpacing == 0 ? 20 : headerSpacing; }

std::optional<double> UnitsPerDivision(const ChannelScaleView& c, int gridSpacing, int stripHeight) {
  // The share of the strip one division covers, times the units the strip spans: 20 of 400 rows at
  // scale 1 and a 20 V span are 1 V.
  const double v = gridSpacing * c.slope * 16384 / (c.scale * stripHeight);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

ScaleResult DivisionToScale(const ChannelScaleView& c, int gridSpacing, int stripHeight,
                            double unitsPerDivision, double baseline, double maxScale) {
  using namespace display_text;
  ScaleResult r;
  if (std::fabs(unitsPerDivision) <= DBL_MIN || stripHeight <= 0) return {Refuse(kMagnitudeTooSmall)};
  r.scale = gridSpacing * c.slope * 16384 / (stripHeight * unitsPerDivision);
  // A channel without a slope has no units to divide: no scale would show the units typed.
  if (!std::isfinite(r.scale) || r.scale == 0 || std::fabs(r.scale) > maxScale) return {Refuse(kMagnitudeTooSmall)};
  r.offset = (c.intercept - baseline) / (c.slope * 16384);
  if (std::isnan(r.offset)) r.offset = 0;  // no slope: any baseline is the intercept
  // The limit in the message is the baseline at offset 0.5: intercept 0 and slope 10/8192 give
  // -10.
  if (r.offset > 0.5)
    return {Refuse(c.slope < 0 ? kValueTooHigh : kValueTooLow, ChannelValueText(c.intercept - c.slope * 8192, c.decimals))};
  if (r.offset < -0.5)
    return {Refuse(c.slope >= 0 ? kValueTooHigh : kValueTooLow, ChannelValueText(c.intercept + c.slope * 8192, c.decimals))};
  return r;
}

}  // namespace kx::acq
