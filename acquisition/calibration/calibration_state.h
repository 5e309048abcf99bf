// The calibration state the program keeps beside its channel table: the calibrator memory of
// every channel (in memory only), the channel the calibration dialogs work on and the newest
// sample the main window read for it before opening a dialog.
#pragma once

#include <array>

#include "acquisition/calibration/input_units.h"
#include "acquisition/startup/program_state.h"

namespace kx::acq {

struct CalibrationState {
  std::array<CalibrationPoints, kChannelTableSize> points{};
  int currentChannel = 0;
  double calibrationSampleCount = 0;

  CalibrationPoints& current() { return points[static_cast<unsigned>(currentChannel)]; }
  // Toggling Allow Relative Calibration forgets the points of every channel.
  void forgetAllPoints() {
    for (auto& p : points) p.forgetPoints();
  }
};

// After a change of the sample rate or of the channel list: every enabled frequency channel gets
// its Hz or CPM line again for the new rate ("Hz  " and "CPM " tags the plain line, another tag
// its calibration through frequencyScale).
void RescaleFrequencyChannels(ProgramState& state, CalibrationState& cal, const UnitContext& ctx);

// An enabled channel acquires with the RMS or the Frequency method.
bool AnyRmsOrFrequencyChannel(const ProgramState& state);

}  // namespace kx::acq
