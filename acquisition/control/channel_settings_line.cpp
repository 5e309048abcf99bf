// The calibration line around a Channel Settings change (see channel_settings_line.h).
#include "acquisition/control/channel_settings_line.h"

namespace kx::acq {
namespace {

// Old calibration points no longer fit once the line changes, so both public methods clear them
// first.
void Forget(ChannelRecord& r, CalibrationPoints& p) {
  p.forgetPoints();
  p.previousSlope = 0;
  r.displayScale = 1.0f;
}

}  // namespace

// The 8192 x slope offset comes off with the old slope and goes back with the new one, so the
// order matters. Bipolar to unipolar at gain 1 halves the slope: 10/8192 becomes 10/16384,
// intercept 0 becomes 5.
void RescaleLineForGain(ChannelRecord& r, CalibrationPoints& p, const GainSetting& before, const GainSetting& after) {
  Forget(r, p);
  if (before.unipolar) r.calIntercept -= 8192 * r.calSlope;
  r.calSlope *= ((before.unipolar + 1) * before.factor) / ((after.unipolar + 1) * after.factor);
  if (after.unipolar) r.calIntercept += 8192 * r.calSlope;
}

void DefaultLineForSettings(ChannelRecord& r, CalibrationPoints& p, double volts, const GainSetting& after) {
  Forget(r, p);
  r.displayOffset = 0;
  const DefaultLine line = DefaultLineOf(volts, after.factor, after.unipolar);
  r.calSlope = line.slope;
  r.calIntercept = line.intercept;
}

}  // namespace kx::acq
