// Starting the companion programs: the remote-control toolbar ZEZADOD with the driver library's
// name, the playback program KIVREL32 on the last recorded data file (without waiting, or waiting
// while the file is closed for Freeze), and the add-ons of [Tools]. Every program is started
// from an argument vector, never through a shell, so paths with blanks stay one argument; a
// program that cannot be started is reported with warning 121 (its name and the error code) and
// the acquisition goes on.
//
// The wait for the playback program keeps the window painting (its messages run) and ends when
// the program ends (a window the user restores meanwhile does not end it: the program may still
// have the file open), or when the window goes; the acquisition window is minimized while it
// waits and restored after it; a WM_QUIT ends it too and is posted again.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr char kToolbarProgram[] = "ZEZADOD";
inline constexpr char kPlaybackProgram[] = "KIVREL32";

// Whether a name is a program that can be started (a path, or a name the program search finds).
using ProgramCheck = std::function<bool(const std::string&)>;
bool ProgramExists(const std::string& name);

// The words of a command line by the command-line rules (blanks separate, double quotes group;
// no shell). An unquoted program path with blanks is found as the system finds one: the
// shortest run of words up to a blank that names a program is the program (INI files drop the
// quotes around a value that is only a quoted path).
std::vector<std::string> CommandLineWords(std::string_view commandLine, const ProgramCheck& isProgram);

// The add-on's argument vector: its command line's words, then "-D" with the driver library
// path, "-N" with the window title's tail (blanks made '_') and "-I" with the channel (-1 for
// none). Nothing for an empty command line.
std::vector<std::string> AddOnArguments(std::string_view commandLine, const std::string& library,
                                        std::string_view titleTail, int channel,
                                        const ProgramCheck& isProgram = ProgramExists);
// The title's text after the model name (its first word).
std::string TitleTail(std::string_view title);

// Starts a program without waiting: true when it runs; otherwise warning 121 was shown.
bool StartCompanion(ProgramState& state, ui::HWND owner, const std::vector<std::string>& arguments);

// The toolbar with the driver library's name: true when it runs.
bool StartZezadod(ProgramState& state, ui::HWND owner);
// The playback program on the last recorded data file, without waiting.
void StartPlayback(ProgramState& state, ui::HWND owner);
// Starts a program and waits for it (see above): 0 when it started, 1 when it could not start.
int RunAndWait(ProgramState& state, ui::HWND window, const std::vector<std::string>& arguments);
// The playback program on `path` (the last recorded data file when empty), waited for.
int RunPlaybackAndWait(ProgramState& state, ui::HWND window, const std::string& path);

// Add-on n: the command line of key "F<n>" of [Tools]; nothing when the key is empty.
void RunAddOnCommand(ProgramState& state, ui::HWND owner, unsigned n);
// An add-on command line with the program's arguments appended.
void RunAddOnCommandLine(ProgramState& state, ui::HWND owner, const std::string& commandLine);

// Forgets the companions that have ended (their exit status is collected, so none stays a
// zombie). Never waits; the main window runs it on every display tick.
void ReapCompanions(WindowState& state);

}  // namespace kx::acq
