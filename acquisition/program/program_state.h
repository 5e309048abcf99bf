// The program-wide state of one run of the acquisition program, by concern: the run itself
// (arguments, exit code, shutdown), the bound instrument and driver, the channel table, the links
// to the acquiring processes, the main window, the live display, the data file and its
// recording, the calibrator memory, and the status panel with the alarm and the device restart.
//
// Each concern is a struct of its own (the headers beside this one); ProgramState is all of
// them. A function that works on one concern takes that struct, and a ProgramState converts to
// it where it is called.
#pragma once

#include <string>
#include <string_view>

#include "acquisition/calibration/calibration_memory.h"
#include "acquisition/program/acquisition_links.h"
#include "acquisition/program/channel_table.h"
#include "acquisition/program/device_binding.h"
#include "acquisition/program/display_state.h"
#include "acquisition/program/recording_state.h"
#include "acquisition/program/run_state.h"
#include "acquisition/program/status_state.h"
#include "acquisition/program/window_state.h"

namespace kx::acq {

struct ProgramState : RunState,
                      DeviceBinding,
                      ChannelTable,
                      AcquisitionLinks,
                      WindowState,
                      DisplayState,
                      DataFileSetup {
  // The data file and its recording (acquisition/recording/).
  RecordingState recording;

  // The calibrator memory and the channel the per-channel commands work on.
  CalibrationState calibration;

  // The status panel, the alarm and the device-restart thread.
  StatusState status;

  // The kernel-object name of `base` for this instance.
  std::string objectName(std::string_view base) const;
};

}  // namespace kx::acq
