// The outside programs of the File menu: Calculate (105) closes the viewed file, runs the
// computation program on it and opens it again; Export to Excel (115) starts the spreadsheet
// link on it and goes on. Each program is "RECKON.EXE" or "KivrelXL2.EXE" in the program folder,
// or the [BTools] F1 or F2 program of ZODAROZ.INI (see ToolCommand), started from an argument
// vector with the data file's path as one argument, never through a shell. A program that cannot
// be started is reported (message 18 with its name and the system error).
//
// The wait for the computation program keeps the window's messages running: the window is
// minimised, and the wait ends when the program ends, when the user restores the window (the
// way out; the program runs on), or on WM_QUIT (posted again).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr char kToolsIniName[] = "ZODAROZ.INI";

int CalculateCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);
int ExportToExcelCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// What the window does around a wait for an outside program (RunAndWait's three callbacks):
// minimise itself, handle one message at a time until it is restored, and come back.
struct OutsideProgramWait {
  std::function<void()> before, after;
  std::function<bool()> keepWaiting;
};
OutsideProgramWait WaitKeepingWindow(ui::HWND window);

// Runs argv and waits for it as above: 0 after the wait, 1 when it could not be started (reported;
// the system error in `error` when given).
int RunOutsideProgramAndWait(ui::HWND window, const std::vector<std::string>& argv, plat::DWORD* error = nullptr);

}  // namespace kx::pb
