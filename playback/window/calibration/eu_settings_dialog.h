// Engineering Unit Settings (EUCALBOX, command 213): the modeless two-point calibration of a
// channel from an upper and a lower row (input level typed or taken at the data cursor with an
// eyedropper button, and the engineering value each should read), or through Set Offset
// (OFFSETBOX) a shift of the whole line so that the value at the cursor reads a desired value.
// While it is open the calibration and mark-editing items of the menu are grayed.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kEuUpperInput = 1500, kEuUpperValue = 1502, kEuLowerInput = 1400, kEuLowerValue = 1402,
                     kEuTag = 1503, kEuUnitLabel = 1401, kEuHelp = 5501, kEuUpperDropper = 5502,
                     kEuLowerDropper = 5506, kEuSetOffset = 5510, kOffsetCurrent = 5511, kOffsetTag = 5512;

// Creates and shows the dialog on `channel` (nothing while one is open).
void OpenEuSettingsDialog(PlaybackProgram& p, ui::HWND window, int channel);

// Ends an open dialog as Cancel does (nothing typed is applied), before the viewed file is
// closed: its rows belong to that file's channel.
void CloseEuSettingsDialog(PlaybackProgram& p);

// Grays or enables the first menu and the calibration and mark-editing items; enabling then
// applies the menu rules afresh.
void EnableCalibrationMenus(PlaybackProgram& p, bool enable);

}  // namespace kx::pb
