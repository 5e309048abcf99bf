// The calibrator memory the program keeps beside its channel table: the stored calibration points
// of every channel (in memory only), the channel the per-channel dialogs work on and the newest
// sample the main window read for it before opening a dialog.
#pragma once

#include <array>

#include "common/input_units.h"

namespace kx::acq {

inline constexpr unsigned kCalibrationChannels = 256;  // the size of the channel table

struct CalibrationState {
  std::array<CalibrationPoints, kCalibrationChannels> points{};
  int currentChannel = 0;  // -1: no channel
  double calibrationSampleCount = 0;

  CalibrationPoints& current() { return points[static_cast<unsigned>(currentChannel)]; }
  // Toggling Allow Relative Calibration forgets the points of every channel and its previous
  // calibration.
  void forgetAllPoints() {
    for (auto& p : points) {
      p.forgetPoints();
      p.previousSlope = 0;
    }
  }
};

}  // namespace kx::acq
