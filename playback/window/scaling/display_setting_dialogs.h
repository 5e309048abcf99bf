// The display-setting dialogs of a channel's strip: Display Limits (SCLLIMBOX, command 501) and
// Units/Division (SCLDIVBOX, command 513), each with Next and Previous through the channels.
// Accepted entries set the display scale and offset as Grow and Shrink do (with Undo).
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kLimitsTop = 1600, kLimitsBottom = 1601;
inline constexpr int kDivisionUnits = 4801, kDivisionBaseline = 4802;

// Sets a channel's display scale and offset on the display as SetChannelScale does (limited,
// with Undo, the strip redrawn), and refreshes the Undo item and menu states.
void SetChannelDisplay(PlaybackProgram& p, ui::HWND window, int channel, double scale, double offset);

// Commands 501 and 513; 0.
int DisplaySettingCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
