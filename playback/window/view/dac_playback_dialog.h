// DAC Playback (319) in the window: the driver library taken from the live link or loaded, the
// output device opened and bound, and the modal DACOUTBOX that plays one channel of the viewed
// file between the cursor and the time marker, with its 1 ms refill timer, marks and Clear Marks.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Control ids of DACOUTBOX: the rate ratio, the channel, the playback rate, the starting time, the
// status, Start, Pause, the marks to clear, the positive- and negative-going marks and Exit.
inline constexpr int kDacRatio = 3702, kDacChannel = 3704, kDacPlayRate = 3706, kDacStartTime = 3707,
                     kDacStatus = 3708, kDacStart = 3710, kDacPause = 3711, kDacClearMarks = 3713,
                     kDacMarkUp = 3714, kDacMarkDown = 3715, kDacExit = 3717;

// Command 319; 0.
int DacPlaybackCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
