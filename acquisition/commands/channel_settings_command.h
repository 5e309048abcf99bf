// The Channel Settings command: the working values of the current channel set up before GAINBOX,
// and after it the channel's calibration kept consistent (a new gain or range rescales the line,
// a new method, unit or a reset sets the default line), the gain, range and method written into
// the record, the device and the driver's scan list brought up to date and the acquisition
// restarted where the change needs it; a channel the dialog names next gets the same.
#pragma once

#include <vector>

#include "acquisition/dialogs/channel_settings_dialog.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

// The dialog's view of the device and of `channel`.
ChannelSettingsEnv ChannelSettingsEnvOf(const ProgramState& state, int channel);
// The working values before the dialog: rate channel, gain position, method, range and unit.
// A gain that no list position holds leaves no position selected.
ChannelSettingsWork ChannelSettingsWorkOf(const ProgramState& state, const ChannelSettingsEnv& env, int channel);

// Applies the dialog's answer (-1 reset, 0 no change, 1 changed) for work.settingsChannel.
void ApplyChannelSettingsAnswer(ProgramState& state, ui::HWND window, const ChannelSettingsEnv& env,
                                const ChannelSettingsWork& before, const ChannelSettingsWork& after,
                                ui::INT_PTR answer);

// Command 204 for the current channel (the password was asked by the dispatch), repeated for
// each channel the dialog names.
void RunChannelSettingsCommand(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
