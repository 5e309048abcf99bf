// The rules of the calibration dialogs as functions over a channel record and its calibrator
// memory: the two-point line, the one-point Low and High calibrations, the Fixed calibration,
// the unit-tag bytes, relative calibration and Reset EU. Each calibration either refuses with
// the id of its message (and writes nothing) or writes the new line and returns 0.
//
// Unit tag bytes as stored (six bytes, OEM set):  "mV" -> 6D 56 20 20 00 00
//   "Volt" -> 56 6F 6C 74 00 00   "Volts" -> 56 6F 6C 74 73 00   "Kelvin" -> 4B 65 6C 76 69 6E
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/input_units.h"

namespace kx::acq {

struct Line {
  double slope = 0;
  double intercept = 0;
};

// The line through (highCount, highValue) and (lowCount, lowValue); its intercept is taken at
// the point whose EU value has the smaller magnitude (the high point on equal magnitudes).
// Nothing when the counts are equal.
std::optional<Line> TwoPointLine(double highCount, double highValue, double lowCount, double lowValue);

// Stores an edited tag (ANSI text, at most 6 characters) in the record's six bytes; true when the
// bytes changed.
bool StoreUnitTag(ChannelRecord& r, std::string_view ansiTag);
// The tag as shown: ANSI, without trailing blanks and NULs.
std::string ShownUnitTag(const ChannelRecord& r);

// What the dialogs' rules need besides the record and the points.
struct CalibrationContext {
  UnitContext units;
  bool relativeAllowed = false;  // acquisitionFlags bit 8
};

// Message ids of the refusals.
enum CalibrationMessage : unsigned {
  kSameDataAsHigh = 5, kSameDataAsLow = 6, kLowFirstOnZero = 7, kSameValueAsHigh = 8,
  kSameValueAsLow = 9, kLowFirstIfHighZero = 10, kSameValueBoth = 11, kLevelOutsideRange = 76,
};

// An edited input level turned into the working count (truncated toward zero): 76 when the level
// lies outside [bottom, top], `sameData` when the count is within 0.5 of `otherCount`.
struct LevelResult {
  unsigned message = 0;
  double count = 0;
};
LevelResult LevelToWorkingCount(double level, const InputUnits& units, double otherCount, unsigned sameData);

// Low Calibration with value e at `count`: with a high point a two-point line, else a one-point
// offset (slope kept). Stores the low point.
unsigned LowCalibrate(ChannelRecord& r, CalibrationPoints& p, double count, double value,
                      const CalibrationContext& ctx);
// High Calibration: with a low point a two-point line; else a line through zero EU at the zero
// count (-8192 x u). `usePrevious` saves the old line as the previous calibration first.
unsigned HighCalibrate(ChannelRecord& r, CalibrationPoints& p, double count, double value,
                       bool unipolar, bool usePrevious, const CalibrationContext& ctx);
// Fixed Calibration: two calibrators at fixed counts.
unsigned FixedCalibrate(ChannelRecord& r, CalibrationPoints& p, double highCount, double highValue,
                        double lowCount, double lowValue, const CalibrationContext& ctx);

// Writes a new slope and intercept and follows it up (frequency scale; a two-point calibration
// clears the previous calibration of a tag other than "Volt").
void WriteLine(ChannelRecord& r, CalibrationPoints& p, const Line& line, const CalibrationContext& ctx);
// After a two-point calibration's OK: a "Volt" channel with relative calibration allowed forgets
// both points so that the next relative calibration starts afresh.
void AfterTwoPointOk(const ChannelRecord& r, CalibrationPoints& p, const CalibrationContext& ctx);

// "Use Previous Cal." is set at dialog start / may be checked.
bool UsePreviousAtStart(const ChannelRecord& r, const CalibrationPoints& p, const CalibrationContext& ctx);
bool UsePreviousEnabled(const ChannelRecord& r, const CalibrationPoints& p, const CalibrationContext& ctx,
                        bool usePrevious, bool otherPointSet);

// Reset EU: the default input units' line and tag, points and previous calibration forgotten.
// The display scale (back to 1, offset 0) is the caller's: the display must follow it.
void ResetEngineeringUnits(ChannelRecord& r, CalibrationPoints& p, unsigned channel,
                           const UnitContext& ctx);

}  // namespace kx::acq
