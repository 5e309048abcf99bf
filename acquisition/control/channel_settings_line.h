// The calibration line of a channel around a Channel Settings change: a new gain or range
// rescales the line so that engineering units stay right, a new method or a reset sets the
// default line of the new settings. Either way the calibrator's stored points are forgotten.
//
//   bipolar, gain 1 -> 10:   slope / 10, intercept kept
//   unipolar, gain 1 -> 2:   (intercept - 8192 slope), slope / 2, then + 8192 x the new slope
#pragma once

#include "common/input_units.h"
#include "common/channel_record.h"

namespace kx::acq {

struct GainSetting {
  double factor = 1;   // the gain factor of the chosen gain
  bool unipolar = false;
};

// The default slope of full scale `volts` at `gain` (bipolar V / (8192 G), unipolar
// V / (16384 G)) and its intercept (0, or V / (2 G) for a unipolar range).
struct DefaultLine {
  double slope, intercept;
};
inline DefaultLine DefaultLineOf(double volts, double gain, bool unipolar) {
  return {volts * (2 - unipolar) / (16384 * gain), unipolar ? volts / (2 * gain) : 0};
}

void RescaleLineForGain(ChannelRecord& record, CalibrationPoints& points, const GainSetting& before,
                        const GainSetting& after);
// Default line of an analog channel: slope = V x (2 - unipolar) / (16384 x gain); intercept
// V / (2 x gain) for a unipolar range, else 0.
void DefaultLineForSettings(ChannelRecord& record, CalibrationPoints& points, double fullScaleVolts,
                            const GainSetting& after);

}  // namespace kx::acq
