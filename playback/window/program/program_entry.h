// The playback program's entry: the class and the main window (with the whole start-up in its
// creation), its first placement, and the message loop that fills display columns in idle turns.
#pragma once

#include <string>
#include <vector>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The program's exit code: 0, that of an exception that ended it, or 0 when start-up failed.
// `edition` is the standard edition's record for KIVREL32.
int RunPlaybackProgram(const std::vector<std::string>& arguments, int showCommand,
                       const ProgramEdition& edition = StandardPlaybackEdition());

// The message loop of `window`: waits for messages, or polls while display columns remain to be
// filled (a made-up WM_USER on every idle turn). The last message's wParam.
int RunPlaybackLoop(PlaybackProgram& p, ui::HWND window, ui::HACCEL accel);

}  // namespace kx::pb
