// Two small dialogs of the device manager's forms, the input box (a caption, a prompt and one
// pre-filled text field) and the warning that can be switched off ("Don't show this again."),
// and what the forms' templates and procedures share.
#pragma once

#include <string>

#include "ui/base/win_types.h"
#include "ui/window/dialog.h"

namespace kx::dm {

// A visible control in the tab order; the frame of a modal form.
inline constexpr ui::DWORD kTabStop = ui::DWORD{ui::WS_VISIBLE} | ui::WS_TABSTOP;
inline constexpr ui::DWORD kFormStyle =
    ui::DWORD{ui::WS_POPUP} | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_CENTER;

// A form's system command: maximize is ignored, minimize minimizes the program's main window
// (the form itself when there is none). True when the command was handled here.
bool FormSystemCommand(ui::HWND form, ui::WPARAM command, ui::HWND mainWindow);

inline constexpr char kInputQueryTemplate[] = "INPUTQUERY";
inline constexpr char kWarningOnceTemplate[] = "WARNINGONCE";
enum : int { kInputQueryPrompt = 3001, kInputQueryEdit = 3002 };
enum : int { kWarningText = 3011, kWarningHelp = 3012, kWarningDontShow = 3013 };

// Shows the input box with `value` pre-filled; true and the typed text in `value` on OK, false
// (value unchanged) on Cancel.
bool InputQuery(ui::HWND owner, const std::string& caption, const std::string& prompt, std::string& value);

// The warning with OK and Help (help context 9 of helpFile); the check box shows and returns
// warningOff (1: checked).
void ShowWarningOnce(ui::HWND owner, const std::string& text, const std::string& helpFile,
                     int16_t& warningOff);

}  // namespace kx::dm
