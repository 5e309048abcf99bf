// The Low, High and Fixed Calibration dialogs (LOWCALBOX / LOWCAL2BOX, HIGHCALBOX / HIGHCAL2BOX,
// FIXEDCALBOX) on a channel of the open file: what is typed goes through the calibration steps
// of playback/calibration, a refusal is shown and the dialog stays, an accepted change is kept in
// the header image and marks the calibration changed for Save and Save Cal.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Control ids of the two calibrator rows: input level, its unit, the EU value, the tag, each
// at its offset from the row's id.
inline constexpr int kLowRow = 1400, kHighRow = 1500;
inline constexpr int kRowLevel = 0, kRowUnit = 1, kRowValue = 2, kRowTag = 3;
inline constexpr int kFixedHighFullScale = 2101, kFixedHighBaseline = 2102, kFixedHighValue = 2104;
inline constexpr int kFixedLowBaseline = 2106, kFixedLowFullScale = 2107, kFixedLowValue = 2109;
inline constexpr int kFixedTag = 2110;

// Low (high = false) or High Calibration of `channel` with the level at the data cursor: 1 when
// the calibration or the tag changed, else 0.
int RunTwoPointDialog(PlaybackProgram& p, ui::HWND window, int channel, bool high, double cursorCount);

// Fixed Calibration from `channel` on (Next and Previous move through the channels); 0.
int RunFixedDialog(PlaybackProgram& p, ui::HWND window, int channel);

}  // namespace kx::pb
