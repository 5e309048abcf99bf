// What the program does with its calibrator memory (calibration_memory.h) when the rate or the
// channel list changes.
#pragma once

#include "acquisition/calibration/calibration_memory.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

static_assert(kCalibrationChannels == kChannelTableSize);

// After a change of the sample rate or of the channel list: every enabled frequency channel gets
// its Hz or CPM line again for the new rate ("Hz  " and "CPM " tags the plain line, another tag
// its calibration through frequencyScale).
void RescaleFrequencyChannels(ChannelTable& state, CalibrationState& cal, const UnitContext& ctx);

// A configuration taken from a header (start-up, reference file, append, remote mode): the
// stored points and previous calibrations of every channel are forgotten, since they were taken
// on lines and gains that may no longer hold, and every enabled frequency channel takes its
// frequency scale from the line it came with, so that a line calibrated under a tag of its own
// follows later rate changes instead of falling back to CPM.
void ResetCalibrationStates(const ChannelTable& state, CalibrationState& cal, const UnitContext& ctx);

// An enabled channel acquires with the RMS or the Frequency method.
bool AnyRmsOrFrequencyChannel(const ChannelTable& state);

}  // namespace kx::acq
