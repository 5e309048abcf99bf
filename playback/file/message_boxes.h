// The playback program's message boxes: string-table texts (formatted with one or two text
// arguments, of any length) in boxes captioned "KIVREL Playback", each after a beep matching its
// icon. A text that cannot be loaded shows "Cannot load error message." and raises the program's
// exception 2; FailOutOfMemory shows its text system-modal and raises exception 8. Boxes go
// through the user-interface layer's host, so tests answer and record them with the scripted host.
#pragma once

#include <string>
#include <string_view>

#include "playback/file/playback_strings.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr char kPlaybackCaption[] = "KIVREL Playback";
inline constexpr char kTextMissing[] = "Cannot load error message.";

// The text of `id`; the missing-text box and exception 2 when there is none.
std::string LoadPlaybackText(ui::HWND owner, PbString id);

// Warning beep and icon, OK.
int MessageById(ui::HWND owner, PbString id);
int MessageByIdWithText(ui::HWND owner, PbString id, std::string_view text);
int MessageByIdWithTwoTexts(ui::HWND owner, PbString id, std::string_view text1,
                            std::string_view text2);
// Error beep and icon, OK.
int ErrorByIdWithText(ui::HWND owner, PbString id, std::string_view text);
// A box of the given type (buttons and icon) with a formatted text: the button chosen.
int AskByIdWithTexts(ui::HWND owner, PbString id, ui::UINT type, std::string_view text1,
                     std::string_view text2 = {});

[[noreturn]] void ReportStringLoadFailure(ui::HWND owner);
[[noreturn]] void FailOutOfMemory(PbString id);

// The window that owns the program's boxes (the main window once it exists; 0 before).
ui::HWND& PlaybackBoxOwner();

}  // namespace kx::pb
