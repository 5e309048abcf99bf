// The engineering-unit settings of a channel: the upper and lower rows the dialog starts from
// (calibrator memory, else the converter's limits, shifted by a pending offset), and what
// applying the rows does to the channel record, its calibrator memory and its strip.
#pragma once

#include <optional>
#include <string>

#include "common/channel_record.h"
#include "common/input_units.h"
#include "playback/calibration/channel_units.h"

namespace kx::pb {

inline constexpr int kMsgSameLevels = 455;  // "Lower level is same as Upper."

// A count outside -8191 .. 8175 reads as a saturated input.
bool IsSaturatedCount(double count);

struct EuRows {
  double upperLevel = 0, upperValue = 0;  // counts, engineering units
  double lowerLevel = 0, lowerValue = 0;
  std::string upperInput, lowerInput;     // the levels in input units
};
// The rows shown for the channel, values shifted by `shift` (desired - current reading).
EuRows EuStartRows(const ChannelRecord& r, const CalibrationPoints& memory, const ChannelUnits& units, double shift);

struct EuEntry {
  EuRows rows;  // levels and values as typed, or as shown when not edited
  bool levelEdited = false;
  bool upperValueEdited = false, lowerValueEdited = false;
  bool offsetPending = false;
  double shift = 0;  // desired - current reading of a pending offset
};

struct EuOutcome {
  int message = 0;              // a refusal: nothing changed
  bool updated = false;         // slope and intercept were set
  bool offsetApplied = false;   // the pending offset is used up
  // The strip's new display scale and offset, when they change.
  std::optional<double> scale, offset;
};

// Applies the rows (the confirmation of a lower-value-only edit is the caller's). `maxScale`
// bounds a new display scale.
EuOutcome ApplyEuEntry(ChannelRecord& r, CalibrationPoints& memory, const EuEntry& entry, double maxScale);

}  // namespace kx::pb
