// The main window of the acquisition program: its class KX361AC, the window procedure with the
// program's exception frame, the commands other processes send (KivrelSlave), the alarm and
// common-dialog help messages, the exit and session-end messages, painting (the first paint
// lets the compressor go: the server starts with the display suspended), the display steps of
// timer 1 and the idle turns, sizing and moving (window_layout.h), the system menu's "Always on
// Top", context help from an open menu, Ctrl and the wheel, and the shutdown that runs once
// whichever of WM_ENDSESSION and WM_DESTROY comes first.
#pragma once

#include <functional>

#include "acquisition/program/program_state.h"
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

// Runs `body` (the handling of `message`) inside the program's exception frame: the program's
// exceptions 2, 5 and 8 end the program in order with their code as the exit code (the first one
// only; inside a dialog or box the end waits until it has unwound).
ui::LRESULT RunInExceptionFrame(ProgramState& state, ui::HWND window, ui::UINT message,
                                const std::function<ui::LRESULT()>& body);

// The window procedure of KX361AC.
ui::LRESULT MainWindowProc(ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

// The command from another process: runs it through `dispatch` when the rules allow (see the
// implementation); the dialog-text slot is cleared in every case. `sender` is the main window of
// the instance whose sync broadcast it is (0 for other senders): this program's own broadcast
// is dropped, another instance's runs without being broadcast again.
void HandleSlaveCommand(ProgramState& state, ui::UINT command,
                        const std::function<void(ui::UINT)>& dispatch, ui::LPARAM sender = 0);

// The ordered shutdown (once per run).
void ShutDown(ProgramState& state);

}  // namespace kx::acq
