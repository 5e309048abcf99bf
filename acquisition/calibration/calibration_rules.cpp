// The calibration rules (see calibration_rules.h).
#include "acquisition/calibration/calibration_rules.h"

#include <cmath>
#include <cstring>

#include "ui/base/codepage.h"

namespace kx::acq {
namespace {

// Turns pairs of working count and EU value into a channel's slope and intercept. Low and High
// Calibration first look for the opposite point in the calibrator memory: with it they draw a
// two-point line, without it a one-point line, and they then store their own point for the other
// one to find. Refusals return before the record or the points are touched. An accepted line goes
// through WriteLine, so the frequency calibration is reset along with it.
bool TagStartsWithVolt(const ChannelRecord& r) { return std::memcmp(r.unitTag, "Volt", 4) == 0; }

bool CountingMethod(const ChannelRecord& r) {
  // Methods 4 to 6 are kept out of both Use Previous checks.
  const unsigned m = acqMethodBits(r);
  return m >= 4 && m <= 6;
}

}  // namespace

std::optional<Line> TwoPointLine(double highCount, double highValue, double lowCount, double lowValue) {
  if (highCount == lowCount) return std::nullopt;
  Line line;
  line.slope = (highValue - lowValue) / (highCount - lowCount);
  // Working from the point nearer zero EU loses less to rounding: a low point of 0 EU at count 0
  // gives an intercept of exactly 0.
  if (std::fabs(lowValue) < std::fabs(highValue)) {
    line.intercept = lowValue - line.slope * lowCount;
  } else {
    line.intercept = highValue - line.slope * highCount;
  }
  return line;
}

bool StoreUnitTag(ChannelRecord& r, std::string_view ansiTag) {
  std::string oem = ui::ansiToOem(ansiTag.substr(0, kUnitTagBytes));
  char bytes[kUnitTagBytes] = {0, 0, 0, 0, 0, 0};
  std::memcpy(bytes, oem.data(), oem.size());
  // Tag comparisons read four bytes, so a shorter tag is filled with blanks up to there: "V"
  // becomes V and three blanks, followed by two NULs. An empty tag is stored as four blanks and
  // shown as empty text.
  if (oem.size() < 4) std::memset(bytes + oem.size(), ' ', 4 - oem.size());
  const bool changed = std::memcmp(bytes, r.unitTag, kUnitTagBytes) != 0;
  std::memcpy(r.unitTag, bytes, kUnitTagBytes);
  return changed;
}

std::string ShownUnitTag(const ChannelRecord& r) {
  std::string text(unitTagText(r));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return ui::oemToAnsi(text);
}

LevelResult LevelToWorkingCount(double level, const InputUnits& units, double otherCount, unsigned sameData) {
  if (level < units.bottom || level > units.top) return {kLevelOutsideRange, 0};
  const double count = InputLevelToCount(level, units);
  // UNSET_POINT means there is no other count to compare with. Otherwise a level that gives 250.3
  // against a stored 250 is refused.
  if (otherCount != UNSET_POINT && std::fabs(count - otherCount) < 0.5) return {sameData, 0};
  return {0, std::trunc(count)};
}

void WriteLine(ChannelRecord& r, CalibrationPoints& p, const Line& line, const CalibrationContext& ctx) {
  r.calSlope = line.slope;
  r.calIntercept = line.intercept;
  ResetFrequencyCalibration(r, p, ctx.units);
}

void AfterTwoPointOk(const ChannelRecord& r, CalibrationPoints& p, const CalibrationContext& ctx) {
  if (!TagStartsWithVolt(r)) {
    p.previousSlope = 0;
  } else if (ctx.relativeAllowed) {
    p.forgetPoints();
  }
}

unsigned LowCalibrate(ChannelRecord& r, CalibrationPoints& p, double count, double value,
                      const CalibrationContext& ctx) {
  if (p.highSet()) {
    if (std::fabs(count - p.highCount) < 0.5) return kSameDataAsHigh;
    auto line = TwoPointLine(p.highCount, p.highValue, count, value);
    // Equal values at different counts give slope 0, a line that would show one EU value whatever
    // the input.
    if (!line || line->slope == 0) return kSameValueAsHigh;
    WriteLine(r, p, *line, ctx);
    p.lowCount = count;
    p.lowValue = value;
    // Comes after the low point is stored, so that a forget takes the new point as well.
    AfterTwoPointOk(r, p, ctx);
    return 0;
  }
  // Moves the line without turning it: with slope 0.01, value 3 at count 100 gives intercept 3 - 1
  // = 2.
  WriteLine(r, p, Line{r.calSlope, value - r.calSlope * count}, ctx);
  p.lowCount = count;
  p.lowValue = value;
  return 0;
}

unsigned HighCalibrate(ChannelRecord& r, CalibrationPoints& p, double count, double value,
                       bool unipolar, bool usePrevious, const CalibrationContext& ctx) {
  if (p.lowSet()) {
    if (std::fabs(count - p.lowCount) < 0.5) return kSameDataAsLow;
    auto line = TwoPointLine(count, value, p.lowCount, p.lowValue);
    if (!line || line->slope == 0) return kSameValueAsLow;
    WriteLine(r, p, *line, ctx);
    p.highCount = count;
    p.highValue = value;
    AfterTwoPointOk(r, p, ctx);
    return 0;
  }
  const double u = unipolar ? 1 : 0;
  const double zero = -8192 * u;
  if (count == zero) return kLowFirstOnZero;
  // Distance from the zero count in whole counts. A bipolar count of 0.6 passes the test above but
  // gives span 0, hence slope 0 and the refusal below.
  const double span = std::trunc(count + 8192 * u);
  const double slope = span != 0 ? value / span : 0;
  if (slope == 0 || !std::isfinite(slope)) return kLowFirstIfHighZero;
  // Must precede WriteLine, which overwrites the line being saved.
  if (usePrevious) {
    p.previousSlope = r.calSlope;
    p.previousIntercept = r.calIntercept;
  }
  // Unipolar example: value 5 at count 0 gives span 8192, slope 5/8192 and intercept 5, so count
  // -8192 reads 0. A bipolar line has intercept 0.
  WriteLine(r, p, Line{slope, 8192 * u * slope}, ctx);
  p.highCount = count;
  p.highValue = value;
  return 0;
}

unsigned FixedCalibrate(ChannelRecord& r, CalibrationPoints& p, double highCount, double highValue,
                        double lowCount, double lowValue, const CalibrationContext& ctx) {
  auto line = TwoPointLine(highCount, highValue, lowCount, lowValue);
  if (!line || line->slope == 0) return kSameValueBoth;
  WriteLine(r, p, *line, ctx);
  // Both calibrators are used up here; neither is left to pair with a later Low or High
  // Calibration.
  p.forgetPoints();
  p.previousSlope = 0;
  return 0;
}

bool UsePreviousAtStart(const ChannelRecord& r, const CalibrationPoints& p, const CalibrationContext& ctx) {
  // A previousSlope of 0 stands for no saved calibration.
  return ctx.relativeAllowed && p.previousSlope != 0 && !CountingMethod(r);
}

bool UsePreviousEnabled(const ChannelRecord& r, const CalibrationPoints& /*p*/, const CalibrationContext& ctx,
                        bool usePrevious, bool otherPointSet) {
  return ctx.relativeAllowed && !usePrevious && !otherPointSet && !CountingMethod(r) &&
         TagStartsWithVolt(r) && IsChannelCalibrated(r);
}

void ResetEngineeringUnits(ChannelRecord& r, CalibrationPoints& p, unsigned channel, const UnitContext& ctx) {
  const InputUnits units = DefaultInputUnits(r, channel, ctx);
  r.calSlope = units.slope;
  r.calIntercept = units.intercept;
  // Clearing first leaves NULs behind a default unit shorter than six bytes.
  std::memset(r.unitTag, 0, kUnitTagBytes);
  std::memcpy(r.unitTag, units.unitText.data(), std::min(units.unitText.size(), kUnitTagBytes));
  p.forgetPoints();
  p.previousSlope = 0;
  ResetFrequencyCalibration(r, p, ctx);
}

}  // namespace kx::acq
