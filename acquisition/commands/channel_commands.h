// The channel and rate commands of the main window: Sample Rate, Maximum Sample Rate, Maximum
// USB Burst Rate, Channels (the channel dialog, or the typed channel list on the status line),
// Frequency, RMS Window Size, Reset Count, Assign Channel, Assign Range, Forward and Backward
// Range; and the keys of the typed channel list and of the channel assignment, with the digit
// and letter keys that give a waveform the keyboard focus.
#pragma once

#include <string>

#include "acquisition/control/channel_keyboard.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

// Runs `command` when it is one of these: false otherwise.
bool DispatchChannelCommand(ProgramState& state, ui::HWND window, ui::UINT command);

// WM_CHAR of the main window: the key goes to the typed channel list when it is open, else to
// the channel assignment (which, when none is under way, moves the keyboard focus).
void HandleChannelKey(ProgramState& state, ui::HWND window, char key);

// WM_SETFOCUS (focused) and WM_KILLFOCUS of the main window: the caret of a typed channel list
// or a channel assignment goes with the focus and comes back with it, where it was.
void ChannelCaretFollowsFocus(ProgramState& state, ui::HWND window, bool focused);

// The status line's text while the typed list is open: "Ch:" and the enabled channels' names.
std::string TypedListText(const ProgramState& state);

}  // namespace kx::acq
