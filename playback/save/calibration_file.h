// Calibration kept with a recording: Save Cal writes the channels' calibration (display scale
// and offset, slope, intercept, unit tag: the first 30 bytes of each channel record) back into a
// current header, or into the calibration file beside a file with an older header; Transfer
// Calibration takes the calibration of all channels from a calibration file or from another
// data file; Restore all EU switches every channel to its acquisition input units and back.
// The calibration file's layout is playback/file/calibration_file_image.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/input_units.h"
#include "playback/file/calibration_file_image.h"
#include "playback/file/open_file_state.h"

namespace kx::pb {

// The playback program's calibration state of the open file.
struct CalibrationState {
  bool calibrationChanged = false;
  // A copy of every channel record while the channels show acquisition units (Restore all EU).
  std::optional<std::vector<std::uint8_t>> savedEngineeringRecords;
  // The calibrator memory: one entry per channel record and one for strip 1's pseudo channel,
  // sized when a file is opened.
  std::vector<CalibrationPoints> points;
  // The calibration part (slope, intercept, unit tag) of each channel record as the file held it
  // when this window last read or wrote it: another window may save its own meanwhile.
  std::vector<std::uint8_t> fileCalibration;
  // Forgets the low and high points of the first `count` entries.
  void forgetPoints(unsigned count);
};

// A channel's acquisition input units (the input-range rules), as the calibration dialogs work
// them out.
struct ChannelInputUnits {
  double slope = 0;
  double intercept = 0;
  std::string unitText;  // in the stored (OEM) code page
};

// What these routines need from the display and the calibration dialogs.
struct CalibrationHooks {
  // The largest display scale channel i's strip allows.
  std::function<double(unsigned)> maxScale = [](unsigned) { return 1.0e30; };
  // After the scale of channel i was limited: strip divisions, baseline and decimal places.
  std::function<void(unsigned)> afterDisplayLimits = [](unsigned) {};
  // The channel's decimal places after its calibration changed.
  std::function<void(unsigned)> recomputeDecimals = [](unsigned) {};
  // RefreshAfterCalibration, and the readouts after Restore all EU.
  std::function<void()> refresh = [] {};
  // The acquisition input units of channel i of a current header.
  std::function<ChannelInputUnits(unsigned)> inputUnits;
  // Channel i of an older header: its full-scale value in millivolts (0: none) and the number its
  // gain text reads (0: empty); none: 5 V and 1.
  std::function<OlderChannelScale(unsigned)> olderScale;
};

// What the view shows, for Save Cal with "Visible channels only".
struct CalibrationView {
  bool visibleChannelsOnly = false;
  std::vector<unsigned> slotChannels;  // the file channel of each waveform slot that shows one
};

// Copies channel record `record`'s slope, intercept and the first 5 bytes of its tag into entry
// `entry` of the image.
void FillCalFileEntry(CalibrationFileImage& image, unsigned entry, const ChannelRecord& record);

// Limits the display scale (sign kept, size 0.2 .. maxScale) and offset (-0.5 .. 0.5) of the first
// min(count, N) channels and lets the display recompute what depends on them.
void ApplyChannelDisplayLimits(OpenFileState& state, unsigned count, const CalibrationHooks& hooks);

// Save Cal: nonzero when done or when there was nothing to do, 0 on a failure (after its
// message). `name` is the calibration file of a file with an older header.
int SaveCalibration(OpenFileState& state, CalibrationState& calibration, const std::string& name,
                    const CalibrationView& view);

// Transfer Calibration from `source` (the file the user chose; empty: cancelled).
void TransferCalibration(OpenFileState& state, CalibrationState& calibration, const std::string& source,
                         const CalibrationHooks& hooks);

// Restore all EU: asks, then switches every channel to its input units or back.
void RestoreEngineeringUnits(OpenFileState& state, CalibrationState& calibration, const CalibrationHooks& hooks);

}  // namespace kx::pb
