// Command dispatch: the table's entries and the units they call.
#include "acquisition/commands/command_dispatch.h"

#include <algorithm>

#include "acquisition/commands/channel_commands.h"
#include "acquisition/commands/companion_commands.h"
#include "acquisition/commands/display_commands.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/calibration_state.h"
#include "acquisition/control/frequency_level.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/channel_naming.h"
#include "acquisition/device/parameter_settings.h"
#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/dialogs/eu_dialog.h"
#include "acquisition/dialogs/info_dialogs.h"
#include "acquisition/dialogs/password_lock.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/mouse/level_drag.h"
#include "acquisition/view/program_menu_state.h"
#include "acquisition/messages/help.h"
#include "acquisition/program/command_table.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/recording/open_file_header.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/reference_commands.h"
#include "acquisition/view/program_scaling.h"
#include "common/data_file_header.h"
#include "common/parameter_block.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {

int NewestScanCount(std::span<const std::int16_t> ring, unsigned writeIndex, unsigned scanChannels,
                    unsigned position) {
  const std::size_t size = ring.size();
  if (size == 0 || scanChannels == 0 || position >= scanChannels || scanChannels > size) return 0;
  const std::size_t at = (writeIndex % size + size - scanChannels + position) % size;
  return ring[at] >> 2;
}

int NewestSampleCount(const ProgramState& s, int channel) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb || !s.buffers->ring()) return 0;
  const auto at = std::find(s.scanOrder.begin(), s.scanOrder.end(), static_cast<unsigned>(channel));
  if (channel < 0 || at == s.scanOrder.end()) return 0;
  const std::span<const std::int16_t> ring(s.buffers->ring(), cb->ringSamples);
  return NewestScanCount(ring, atomicWriteIndex(*cb).load(), cb->scanChannels,
                         static_cast<unsigned>(at - s.scanOrder.begin()));
}

ChannelFieldRules FieldRulesOf(const ProgramState& s) {
  ChannelFieldRules rules;
  rules.base = (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1;
  rules.analogCount = s.device.analogInputs;
  rules.groups = s.device.groups();
  return rules;
}

namespace {

void RunToggle(ProgramState& s, ui::HWND window, const OptionToggle& t) {
  if (t.usbTextListOnly && !s.device.groups().usbTextList) return;
  const bool on = FlipOptionToggle(t, s.settings);
  CheckMenuCommand(s, t.command, on);
  if (t.command == kCmdAllowRelativeCalibration) s.calibration.forgetAllPoints();
  if (t.command == 218 || t.command == 251) ui::InvalidateRect(window, nullptr, true);
}

// The calibration dialogs change a channel's display scale through the display, so that the
// plot follows at once and the largest scale of the plot holds.
CalibrationEnvironment CalibrationEnvironmentFor(ProgramState& s, ui::HWND window, int channel) {
  CalibrationEnvironment env;
  env.context.units = UnitContextOf(s);
  env.context.relativeAllowed = (s.settings.acquisitionFlags & AcquisitionFlag::allowRelativeCalibration) != 0;
  env.channelName = ChannelName(s, channel);
  env.newestSample = [&s, channel] { return static_cast<double>(NewestSampleCount(s, channel)); };
  env.maxScale = CurrentMaxScale(s);
  env.setChannelScale = [&s, window](int c, float scale, float offset) {
    SetChannelScale(s, window, c, scale, offset);
  };
  return env;
}

// A line a calibration dialog kept reaches the channel's settings and the published header at
// once, so that the companions reading that header (the XY viewer, a linked playback) show the
// channel in its new units, and the header of a file being recorded, so that a crash cannot take
// it back; and the plot is redrawn.
void AfterCalibration(ProgramState& s, ui::HWND window, int channel) {
  RefreshChannelRecord(s, static_cast<unsigned>(channel));
  PublishFileHeader(s);
  KeepOpenFileHeader(s);
  ui::InvalidateRect(window, nullptr, true);
}

// A per-channel dialog run for the current channel and again for each channel it names.
template <typename Run>
void RunStepping(ProgramState& s, Run run) {
  int channel = CurrentChannel(s);
  while (channel >= 0 && channel < static_cast<int>(kChannelTableSize)) {
    s.calibration.currentChannel = channel;
    ChannelStep step;
    run(channel, step);
    channel = step.channel;
  }
}

void RunCalibrationPoint(ProgramState& s, ui::HWND window, ui::UINT command) {
  const int channel = CurrentChannel(s);
  if (channel < 0) return;
  const CalibrationEnvironment env = CalibrationEnvironmentFor(s, window, channel);
  // The calibrator's level is the channel's newest sample, read as the dialog opens.
  s.calibration.calibrationSampleCount = env.newestSample();
  const ui::INT_PTR changed = command == kCmdLowCalibration ? RunLowCalibrationDialog(s, s.calibration, window, env)
                                                            : RunHighCalibrationDialog(s, s.calibration, window, env);
  if (changed) AfterCalibration(s, window, channel);
}

void RunFixedCalibration(ProgramState& s, ui::HWND window) {
  RunStepping(s, [&](int channel, ChannelStep& step) {
    if (RunFixedCalibrationDialog(s, s.calibration, window, CalibrationEnvironmentFor(s, window, channel), step)) {
      AfterCalibration(s, window, channel);
    }
  });
}

void RunEuSettings(ProgramState& s, ui::HWND window) {
  RunStepping(s, [&](int channel, ChannelStep& step) {
    if (RunEuDialog(s, s.calibration, window, CalibrationEnvironmentFor(s, window, channel), step)) {
      AfterCalibration(s, window, channel);
    }
  });
}

void RunProperties(ProgramState& s, ui::HWND window) {
  RunStepping(s, [&](int channel, ChannelStep& step) {
    RunPropertiesDialog(window, PropertiesInputFor(s, static_cast<unsigned>(channel), s.recording.dataFileName),
                        s.enabled, step);
  });
}

void RunSaveDefaultSetup(ProgramState& s, ui::HWND window) {
  DefaultSetupState d;
  d.displayMode = static_cast<std::int16_t>(DisplayModeOfHeader(s.header));
  d.windowOrigin = {static_cast<std::int16_t>(s.windowX), static_cast<std::int16_t>(s.windowY)};
  d.annotations = s.parameterFile.annotations;
  const DataFileImage image = BuildFileHeader(s);
  d.header = image.header;
  d.records = image.records;
  SaveDefaultSetup(s.parameterFile.path, s.parameterFile, s.settings, s.device, d, window);
}

bool RunCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  if (DispatchDisplayCommand(s, window, command)) return true;
  if (NeedsCurrentChannel(command)) {
    // Each opens on the channel of the selected waveform, whichever channel an earlier stepping
    // dialog ended on.
    s.calibration.currentChannel = SelectedWaveformChannel(s);
    if (CurrentChannel(s) < 0) return true;
  } else if (command == kCmdChannelSettings || command == kCmdUserAnnotation) {
    s.calibration.currentChannel = SelectedWaveformChannel(s);
  }
  if (NeedsPassword(command) && AskPassword(s, window) != 0) return true;
  if (DispatchCompanionCommand(s, window, command)) return true;
  if (DispatchRecordingCommand(s, command)) return true;
  if (DispatchChannelCommand(s, window, command)) return true;
  if (DispatchReferenceCommand(s, window, command)) return true;
  if (const auto toggle = FindOptionToggle(command)) {
    RunToggle(s, window, *toggle);
    return true;
  }
  switch (command) {
    case kCmdSaveDefaultSetup:
      RunSaveDefaultSetup(s, window);
      return true;
    case kCmdExit:
      ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
      return true;
    case kCmdToolbarEnded:
      // The option goes off with it: a saved set-up does not start the toolbar again.
      s.toolbarOn = false;
      s.settings.switches.zezaDod = false;
      CheckMenuCommand(s, kCmdToolbar, false);
      return true;
    case kCmdLowCalibration:
    case kCmdHighCalibration:
      RunCalibrationPoint(s, window, command);
      return true;
    case kCmdFixedCalibration:
      RunFixedCalibration(s, window);
      return true;
    case kCmdEuSettings:
      RunEuSettings(s, window);
      return true;
    case kCmdResetEu: {
      const int channel = CurrentChannel(s);
      if (channel >= 0 &&
          ResetChannelEngineeringUnits(s, s.calibration, window, CalibrationEnvironmentFor(s, window, channel))) {
        AfterCalibration(s, window, channel);
      }
      return true;
    }
    case kCmdNewPassword:
      RunNewPasswordDialog(s, window);
      return true;
    case kCmdChannelProperties:
      RunProperties(s, window);
      return true;
    case kHelpContents:
    case kHelpKeyboard:
    case kHelpMouse:
    case kHelpSearch:
    case kHelpHowToUse:
      RunHelpCommand(Help(), window, command);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool DispatchCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  // A command that would change the scans or their time axis under an open file is not taken,
  // whatever road it came by (the menu grays it, another process may still send it).
  if (LockedWhileFileOpen(s, command)) return true;
  // A level still being placed with the mouse ends first, as cancelled: the Frequency dialog's
  // channel gets its own record back from the Volt line it is drawn on meanwhile, so that a
  // recording, a saved set-up or a dialog this command starts takes the channel's record.
  if (s.mouse.level.on) EndLevelDrag(s, window, true);
  const bool handled = RunCommand(s, window, command);
  // What the command changed of a file being recorded is in its header on disk.
  KeepOpenFileHeader(s);
  // A display mode or a recording state that changed meanwhile grays or enables those commands.
  RefreshFileOpenMenus(s);
  return handled;
}

}  // namespace kx::acq
