// The program's message boxes: numbered string-table texts, formatted with their arguments, shown
// with the caption "Kivrel Serial Acquisition" after a beep that matches the icon. A text that
// cannot be loaded is never shown empty: "Cannot load error message." is shown instead and the
// program's exception 2 ends the program; a fatal box ends it with exception 8.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "acquisition/messages/program_strings.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr char kBoxCaption[] = "Kivrel Serial Acquisition";
inline constexpr char kTextMissing[] = "Cannot load error message.";
// Formatted messages are built in a buffer of this many characters (the terminator included).
inline constexpr std::size_t kMessageBufferChars = 340;

// The window that owns the system-modal fatal box (the main window once it exists).
struct MessageBoxState {
  ui::HWND mainWindow = 0;
};
MessageBoxState& BoxState();

// Substitutes the arguments, in order, for the conversions of `format` ("%s", and the numeric
// conversions "%d", "%u", "%ld", whose arguments the callers pass as text); "%%" is a percent
// sign. The result is cut to kMessageBufferChars - 1 characters.
std::string FormatMessageText(std::string_view format,
                              std::initializer_list<std::string_view> args);

// The text of `id`; raises exception 2 after the missing-text box when it cannot be loaded.
std::string LoadProgramText(ui::HWND owner, StringId id);

void MessageTextMissing(ui::HWND owner);
[[noreturn]] void FatalTextMissing(ui::HWND owner);

// OK and Cancel with the exclamation icon: the button chosen (IDOK or IDCANCEL).
int AskBox(ui::HWND owner, StringId id);
// Yes and No, No the default, with the question icon: IDYES or IDNO.
int AskYesNoSs(ui::HWND owner, StringId id, std::string_view arg1, std::string_view arg2);
// The take-over question: OK and Cancel, the exclamation icon, string 124 as the caption and
// 421 as the text; a missing text is reported first ("Cannot load error message.") and the
// question still asked.
int AskTakeOver(ui::HWND owner);
// OK with the exclamation icon.
void WarnBox(ui::HWND owner, StringId id);
void WarnBoxS(ui::HWND owner, StringId id, std::string_view arg);
void WarnBoxSs(ui::HWND owner, StringId id, std::string_view arg1, std::string_view arg2);
// OK with the stop icon.
void ErrorBox(ui::HWND owner, StringId id);
void ErrorBoxS(ui::HWND owner, StringId id, std::string_view arg);
void ErrorBoxSs(ui::HWND owner, StringId id, std::string_view arg1, std::string_view arg2);
// OK with the stop icon, system-modal over the main window; then exception 8.
[[noreturn]] void FatalBox(StringId id);

}  // namespace kx::acq
