// The questions asked before the viewed file is left: SWFILEBOX (Open, the Open Next commands,
// Calculate) and EXITSVBOX (Exit, the end of the session), with the saves they run; the comment
// dialog COMMENTBOX and the DADiSP comment dialog DADISPBOX, whose user-annotation choice is kept
// in the parameter file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

enum class SavePrompt { switchFile, exit };

// The buttons of SWFILEBOX and EXITSVBOX: save all, save the calibration only, no save.
inline constexpr int kSaveAll = 1200, kSaveCalibration = 1201, kNoSave = 1202;
// The label and comment field of COMMENTBOX and DADISPBOX, and DADISPBOX's "User Annotation"
// box.
inline constexpr int kCommentPrompt = 1300, kCommentEdit = 1301, kUserAnnotation = 2406;

// Mode 0, or 1 for an older-layout file without a ".CAL" file (Calibration offered, leaving
// without a save not). 0 after Cancel or a failed save (the user stays on the file), else nonzero.
int AskToSaveChanges(PlaybackProgram& p, ui::HWND window, SavePrompt prompt, int mode);
// File Save on the viewed file: 0 saved, 1 not (after its message or the user's Cancel).
int SaveViewedFile(PlaybackProgram& p);
// Save Cal into the current calibration target: nonzero when done.
int SaveViewedCalibration(PlaybackProgram& p);
// Remembers the channels' calibration as the file holds it now (at open): both saves above keep
// what another window showing the file saves after that, on every channel not changed here.
void RememberFileCalibration(PlaybackProgram& p);

// The settings the user sets that a save of the viewed file keeps in its header: the screen
// format, the display options, palette and readout kinds, the strips' channels, the spectrum's
// readout and window, the lower pane, and the N channel records (display scale and offset,
// calibration). Positions (cursor, time marker, compression, limit and active lines, the selected
// strip, the spectrum's view), the window's size and the Scroll Lock key are left out: scrolling
// and follow mode move them by themselves.
std::vector<std::uint8_t> KeptSettings(PlaybackProgram& p);
// Remembers KeptSettings as the viewed file now holds them (at open).
void RememberSettingsInFile(PlaybackProgram& p);
// A setting changed since the file last held it: leaving the file without a save loses it.
bool SettingsChangedSinceSave(PlaybackProgram& p);

// What Ctrl+Q types into a comment field: the date and time of the cursor's sample, in XY mode
// of the sample under the crosshair (without the status line's "C: ").
std::string CursorDateTimeText(PlaybackProgram& p);

// COMMENTBOX (Ctrl+Q in its field types the cursor's date and time): at most `limit` characters into `text`, converted to the OEM set with `toOem`.
// 1 (IDOK) or 0.
int ShowCommentDialog(ui::HWND owner, std::string& text, std::size_t limit, const std::string& caption,
                      const std::string& label, bool toOem = true);
// DADISPBOX (Ctrl+Q as in COMMENTBOX): `comment` becomes "COMMENT " and the text (OEM); a changed "User Annotation" choice
// toggles bit 2 of the export options and rewrites parameter byte 950 in its stored form
// (options XOR 3). 1 (IDOK, also when that write failed) or 0.
int ShowDadispCommentDialog(PlaybackProgram& p, ui::HWND owner, std::string& comment);

}  // namespace kx::pb
