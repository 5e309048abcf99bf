// Engineering-unit settings (see eu_settings.h).
#include "playback/calibration/eu_settings.h"

#include <cmath>

#include "playback/text/number_text.h"

namespace kx::pb {

bool IsSaturatedCount(double count) { return count < -8191 || count > 8175; }

EuRows EuStartRows(const ChannelRecord& r, const CalibrationPoints& m, const ChannelUnits& units, double shift) {
  const InputUnits& u = units.units;
  EuRows rows;
  if (!m.highSet()) {
    rows.upperLevel = InputToCounts(u.top, u);
    rows.upperInput = FormatTrimmedNumber(units.decimals, u.top);
    rows.upperValue = r.calSlope * 8192 + r.calIntercept + shift;
  } else {
    rows.upperLevel = m.highCount;
    rows.upperInput = InputLevelText(m.highCount, units);
    rows.upperValue = m.highValue + shift;
  }
  if (!m.lowSet()) {
    rows.lowerLevel = u.unipolar ? -8192 : 0;
    rows.lowerInput = u.unipolar ? FormatTrimmedNumber(units.decimals, u.bottom) : InputLevelText(0, units);
    rows.lowerValue = r.calSlope * rows.lowerLevel + r.calIntercept + shift;
  } else {
    rows.lowerLevel = m.lowCount;
    rows.lowerInput = InputLevelText(m.lowCount, units);
    rows.lowerValue = m.lowValue + shift;
  }
  return rows;
}

EuOutcome ApplyEuEntry(ChannelRecord& r, CalibrationPoints& m, const EuEntry& e, double maxScale) {
  const EuRows& x = e.rows;
  const bool valueEdited = e.upperValueEdited || e.lowerValueEdited;
  EuOutcome out;
  if (e.levelEdited && std::fabs(x.upperLevel - x.lowerLevel) < 0.5) {
    out.message = kMsgSameLevels;
    return out;
  }
  const bool storing = e.levelEdited || valueEdited;
  if (!storing && !e.offsetPending) return out;
  const double slope = (x.upperValue - x.lowerValue) / (x.upperLevel - x.lowerLevel);
  // A zero slope (or none, for levels not apart) changes nothing.
  if (slope != 0 && std::isfinite(slope)) {
    r.calSlope = slope;
    r.calIntercept = std::fabs(x.upperValue) > std::fabs(x.lowerValue) ? x.lowerValue - slope * x.lowerLevel
                                                                        : x.upperValue - slope * x.upperLevel;
    out.updated = true;
  }
  if (storing && out.updated) {
    out.offsetApplied = true;
    m.highCount = x.upperLevel;
    m.highValue = x.upperValue;
    m.lowCount = x.lowerLevel;
    m.lowValue = x.lowerValue;
    // Both values typed: the strip shows exactly the lower to the upper value.
    if (e.upperValueEdited && e.lowerValueEdited) {
      const double scale = slope * 16384 / (x.upperValue - x.lowerValue);
      if (std::fabs(scale) <= maxScale) out.scale = scale;
      const double offset = ((r.calIntercept - x.lowerValue) + (r.calIntercept - x.upperValue)) / (slope * 32768);
      if (offset >= -0.5 && offset <= 0.5) out.offset = offset;
    }
    return out;
  }
  if (!e.offsetPending) return out;
  // The offset alone: the remembered points read the shifted values, and the strip moves with
  // the shift so that its limits in engineering units stay where they were.
  out.offsetApplied = true;
  if (m.lowSet() && m.highSet()) {
    m.highValue = x.upperValue;
    m.lowValue = x.lowerValue;
  }
  const double offset = e.shift / (r.calSlope * 16384) + r.displayOffset;
  if (offset >= -0.5 && offset <= 0.5) out.offset = offset;
  return out;
}

}  // namespace kx::pb
