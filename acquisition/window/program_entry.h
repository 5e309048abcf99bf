// The program entry of the acquisition program: the window classes, the main window (whose
// creation runs the start-up), and the message loop; the exit code of the run.
#pragma once

#include <string>
#include <vector>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Runs the program with `arguments` (after the program's name) and `showCommand`: the code the
// message loop ended with, or the start-up's exit code (0, 2 or 7) when the window could not be
// created. `hooks` lets tests shorten the waits on other processes.
int RunAcquisitionProgram(const std::vector<std::string>& arguments, int showCommand,
                          const StartupHooks& hooks = {});

// The program's message loop: WM_QUIT's code.
int RunProgramLoop(ProgramState& state, ui::HWND window, ui::HACCEL accel);

}  // namespace kx::acq
