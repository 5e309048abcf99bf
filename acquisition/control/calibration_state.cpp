// The calibration state's whole-table operations (see calibration_state.h).
#include "acquisition/control/calibration_state.h"

namespace kx::acq {

// Depends on ResetCalibrationStates having run first: ApplyConfiguration takes the scales at the
// header's rate, sets up the new rate, then calls this to apply them.
void RescaleFrequencyChannels(ChannelTable& s, CalibrationState& cal, const UnitContext& ctx) {
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    ChannelRecord& r = s.channels[c];
    if (!s.enabled[c] || !IsFrequencyChannel(r)) continue;
    SetFrequencyUnits(r, cal.points[c].frequencyScale, FrequencyModeOf(r), ctx);
  }
}

void ResetCalibrationStates(const ChannelTable& s, CalibrationState& cal, const UnitContext& ctx) {
  // Comes before the loop, which passes the same point entries on to take the frequency scales;
  // clearing afterwards could lose them.
  cal.forgetAllPoints();
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (s.enabled[c]) ResetFrequencyCalibration(s.channels[c], cal.points[c], ctx);
  }
}

bool AnyRmsOrFrequencyChannel(const ChannelTable& s) {
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    // A disabled channel's record may still carry an old method, so it must not count.
    if (!s.enabled[c]) continue;
    const unsigned method = acqMethodBits(s.channels[c]);
    if (method == static_cast<unsigned>(AcqMethod::rms) || method == static_cast<unsigned>(AcqMethod::frequency)) {
      return true;
    }
  }
  return false;
}

}  // namespace kx::acq
