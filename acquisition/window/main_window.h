// The main window of the acquisition program: its class KX361AC, the window procedure with the
// program's exception frame, the commands other processes send (KivrelSlave), the exit and
// session-end messages, and the shutdown that runs once whichever of WM_ENDSESSION and
// WM_DESTROY comes first.
#pragma once

#include <functional>

#include "acquisition/startup/program_state.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr char kMainWindowClass[] = "KX361AC";
inline constexpr char kMainWindowTitle[] = "KX-361 Acquisition";
// Posted to end the program from inside a nested message (dialog or box) after an exception.
inline constexpr ui::UINT kMsgEndProgram = 0x0400 + 0x101;

// The program whose main window this process runs (one per process).
ProgramState& Program();
// A fresh state for a new run (tests run the program more than once in one process).
ProgramState& NewProgram();

// RegisterWindowClasses: 0, or -1 after box 40.
int RegisterWindowClasses();

// The window procedure of KX361AC.
ui::LRESULT MainWindowProc(ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

// The command from another process: runs it through `dispatch` when the rules allow (see the
// implementation); the dialog-text slot is cleared in every case.
void HandleSlaveCommand(ProgramState& state, ui::UINT command,
                        const std::function<void(ui::UINT)>& dispatch);

// The ordered shutdown (once per run).
void ShutDown(ProgramState& state);

}  // namespace kx::acq
