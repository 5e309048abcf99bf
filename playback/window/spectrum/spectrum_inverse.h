// Inverse Transform (709) on the window: the (filtered) spectrum turned back into a signal and
// shown in strip 2 as the pseudo channel, the channel record after the file's last channel with
// the transformed channel's calibration (its slope doubled as often as the fit into 16 bits
// halved the signal); and strip 2 given back its channel when the spectrum is left.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Messages 88 (one strip) and 89 (no spare channel record) refuse it and change nothing.
void ShowInverseTransform(PlaybackProgram& p, ui::HWND window);

// Strip 2 shows again the channel it showed before the inverse; true when it changed (the
// caller rebuilds the display).
bool RestoreInverseStrip(PlaybackProgram& p);

}  // namespace kx::pb
